#pragma once

#include "automerge/AutomergeHeads.h"
#include "platform/JSONValue.h"
#include "shared/engine/NativeSharedRemoteChange.h"
#include "shared/model/NativeSharedUndoStep.h"
#include "shared/model/SharedText.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What one edit did: the ids it gave lines (sent id to the engine's), the heads after it, the document to
// render when it differs from what the editor expects, the anchors of inserted text, the engine's change
// counter after it, the undo lines it recorded (the redo lines of an undo), undo lines that failed, and
// the new ids a board edit gave cards it added.
struct NativeSharedEditResult {
    QMap<qint64, qint64> idChanges;
    AutomergeHeads heads;
    std::optional<NativeSharedRemoteChange> merged;
    QMap<qint64, NativeTextShadow> shadows;
    qint64 serial = 0;
    QList<NativeSharedUndoLine> marks;
    qint64 skipped = 0;
    QMap<QString, JSONValue> cardIds;

    friend bool operator==(const NativeSharedEditResult&, const NativeSharedEditResult&) = default;
};
