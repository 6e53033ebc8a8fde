#pragma once

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergeObjectId.h"
#include "shared/authorship/NativeChangeOps.h"
#include "shared/authorship/NativeHistoryWalk.h"
#include "shared/model/SharedModelError.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// The two sides of a merge: the heads of the history both share, and the changes each holds beyond it,
// found by walking change metadata down from the heads. What a side did is read from the operations
// of its own changes, so a question costs those changes, however long the history behind them (reading
// the document as it stood at older heads costs the whole history, at each new set of heads).
class NativeMergeSides {
public:
    enum class Side {
        local,
        remote
    };

    // `local` and `remote` as a merge has them: the heads before it and the heads it added (any two
    // sets of heads the document holds will do); unknownHeads when it does not hold one.
    static SharedResult<NativeMergeSides> of(AutomergeDocument& doc, const AutomergeHeads& local,
                                             const AutomergeHeads& remote);

    const AutomergeHeads& base() const { return m_base; }
    // One side holds the whole history of the other.
    bool oneSided() const { return m_base == m_local || m_base == m_remote; }

    // Each side's changes as the change reader decodes them; nothing when one does not decode.
    std::optional<QList<NativeChangeOps::Change>> changes(AutomergeDocument& doc, Side side);
    // Per list or text object, how many elements of the shared history the side's changes removed,
    // each element once; nothing when a change does not decode. At most what the diff from the shared
    // history removes, in elements: an element the shared history had itself removed, by a change
    // concurrent with the side's, is counted too.
    std::optional<QHash<AutomergeObjectId, qint64>> removedElements(AutomergeDocument& doc, Side side);
    // Every object but the root map that the side's changes act on or make; nothing when a change does
    // not decode.
    std::optional<QSet<AutomergeObjectId>> touched(AutomergeDocument& doc, Side side);

private:
    NativeMergeSides() = default;

    AutomergeHeads m_local;
    AutomergeHeads m_remote;
    AutomergeHeads m_base;
    // The changes each side holds and the other does not.
    NativeHistoryWalk::Changes m_localOnly;
    NativeHistoryWalk::Changes m_remoteOnly;
    std::optional<QList<NativeChangeOps::Change>> m_decoded[2];
    bool m_read[2] = {false, false};
};
