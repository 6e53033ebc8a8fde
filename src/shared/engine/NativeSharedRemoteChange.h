#pragma once

#include "automerge/AutomergeHeads.h"
#include "shared/engine/NativeBoardChange.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QList>
#include <QSet>

#include <optional>

// How many lines at the start and at the end of a list of shown lines stand, the same lines in the same
// places, as in an earlier list.
struct NativeKeptEnds {
    qsizetype front = 0;
    qsizetype back = 0;
    friend bool operator==(const NativeKeptEnds&, const NativeKeptEnds&) = default;
};

// What the document shows after a change, remote or local: every shown line in order, which of them
// changed, and the engine's change counter, ordered with the serials of edit results.
struct NativeSharedRemoteChange {
    AutomergeHeads heads;
    QList<NativeVisibleElement> elements;
    QSet<qint64> changedIds;
    bool fieldsChanged = false;
    bool membershipChanged = false;
    qint64 serial = 0;
    std::optional<NativeBoardChange> board;
    // The lines kept from the change of the serial before, when the engine knows them: a reader that holds
    // that change's lines need look only at the stretch between. Not part of what the change shows, so
    // left out of the comparison.
    std::optional<NativeKeptEnds> keptEnds;

    friend bool operator==(const NativeSharedRemoteChange& a, const NativeSharedRemoteChange& b)
    {
        return a.heads == b.heads && a.elements == b.elements && a.changedIds == b.changedIds
            && a.fieldsChanged == b.fieldsChanged && a.membershipChanged == b.membershipChanged && a.serial == b.serial
            && a.board == b.board;
    }
};
