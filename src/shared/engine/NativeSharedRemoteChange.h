#pragma once

#include "automerge/AutomergeHeads.h"
#include "shared/engine/NativeBoardChange.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QList>
#include <QSet>

#include <optional>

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

    friend bool operator==(const NativeSharedRemoteChange&, const NativeSharedRemoteChange&) = default;
};
