#pragma once

#include "automerge/AutomergeChangeHash.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "shared/model/SharedModelError.h"

#include <QHash>
#include <QList>

#include <optional>

// Walks a document's history by the changes' metadata, from its heads down, as far as a question needs:
// what changed since some heads costs those changes and the edge of the history they grew from, however
// long the history behind them. Reads each change's metadata once; the document must not change while
// the walk is in use.
class NativeHistoryWalk {
public:
    using Changes = QHash<AutomergeChangeHash, QList<AutomergeChangeHash>>;

    explicit NativeHistoryWalk(AutomergeDocument& doc);

    // The changes the document holds that the history of `heads` does not, each with its dependencies
    // (in stored order); unknownHeads when the document does not hold one of `heads`.
    SharedResult<Changes> outside(const AutomergeHeads& heads);

private:
    struct Links {
        quint64 startOp = 0;
        QList<AutomergeChangeHash> deps;
    };
    SharedResult<Links> links(const AutomergeChangeHash& hash);

    AutomergeDocument& m_doc;
    std::optional<AutomergeHeads> m_heads;
    QHash<AutomergeChangeHash, Links> m_links;
};
