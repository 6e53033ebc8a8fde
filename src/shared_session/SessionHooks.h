#pragma once

#include "shared_session/NativeSharedSession.h"

#include <memory>

// The hooks a session's constructor hands its key ring (and nothing else): each holds only what it names,
// never the session.
struct SessionHooks {
    static NativeSharedSession::KeyringWiring keyringWiring(
        const NativeSharedLibraryRow& row, const QString& userId,
        const std::shared_ptr<const NativeIdentityKeyPair>& identity,
        const std::shared_ptr<NativeSharedLocalStore>& store, const std::shared_ptr<NativeTrustedKeyLookup>& directory,
        const std::shared_ptr<const NativeCollaborationAPI>& api, const NativeSharedSession::TokenSource& token,
        const std::shared_ptr<SessionMemberList>& members, const std::shared_ptr<SessionShared>& shared);

    // The script's membership record for the key ring: the record, no record, or cannot tell (none).
    static QCoro::Task<NativeSharedSession::Result<std::optional<std::optional<NativeSharedMembership>>>>
    scriptMembership(std::shared_ptr<SessionShared> shared, std::shared_ptr<NativeSharedLocalStore> store,
                     QString documentId, QString userId);
};
