#pragma once

#include "shared/engine/NativeSharedRemoteChange.h"
#include "shared/engine/NativeSharedSyncStatus.h"
#include "shared/model/NativeCollisions.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QList>

#include <variant>

// One element of the engine's event stream.
struct NativeSharedEngineEvent {
    // Remote changes were merged and the shown lines updated.
    struct Remote {
        NativeSharedRemoteChange change;
        // Another remote change is already waiting behind this one: a reader that shows only the latest lines
        // may leave this one to it (rows that queued up while the window was busy are drawn once).
        bool anotherWaits = false;
    };
    // A local edit, or the removal of contradicted claims, changed the document.
    struct Local {
        NativeSharedRemoteChange change;
    };
    struct Status {
        NativeSharedSyncStatus status = NativeSharedSyncStatus::opening;
    };
    struct Collisions {
        QList<NativeRewriteCollision> collisions;
    };
    // False while sealed batches are held only in memory or since a change was too large to seal.
    struct Storage {
        bool durable = true;
    };
    // The user was removed from the script.
    struct Removed {};
    // The first shown lines of a script opened with nothing of it on this computer, read before the whole
    // list so that a window can show its first page, read-only, while the opening goes on. The opening's
    // lines replace them; nothing is ever written at them.
    struct FirstPage {
        QList<NativeVisibleElement> lines;
    };

    std::variant<Remote, Local, Status, Collisions, Storage, Removed, FirstPage> value;
};
