#pragma once

#include "cloud/coordinator/NativeSharedStop.h"
#include "shared_keys/NativeHeldWrap.h"
#include "shared_keys/NativeKeyChange.h"
#include "service/NativeSharedAccess.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared/engine/NativeSharedSyncStatus.h"
#include "shared_relay/NativeRelayState.h"
#include "shared_relay/presence/NativeRosterPeer.h"

#include <QList>

#include <optional>

// What the views of one open shared script see of its session. Compared field by field.
struct NativeSharedSessionState {
    NativeSharedSyncStatus status = NativeSharedSyncStatus::opening;
    bool durable = true;
    bool holdsUnsent = false;
    NativeSharedAccess access = NativeSharedAccess::Read;
    NativeSharedRole role = NativeSharedRole::editor;
    bool listenAndAnalysisAllowed = false;
    QList<NativeSharedMember> members;
    QList<NativeRosterPeer> peers;
    NativeRelayState relay = NativeRelayState::offline();
    QList<NativeHeldWrap> held;
    QList<NativeKeyChange> keyChanges;
    std::optional<NativeSharedStop> stopped;
    // This computer's record of the script did not read or open: it was set aside, kept beside, and the
    // script read again from the service. Stays set for the session's life.
    bool recordSetAside = false;

    friend bool operator==(const NativeSharedSessionState&, const NativeSharedSessionState&) = default;
};
