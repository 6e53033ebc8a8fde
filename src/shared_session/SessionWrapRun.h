#pragma once

#include "shared_keys/NativeWrapRun.h"
#include "shared_session/NativeSharedSession.h"

#include <memory>

class NativeCollaborationAPI;
class NativeKeyDirectory;
class NativeMemberKeyring;
class NativeSharedLocalStore;
class NativeWrapHoldLog;
class SessionShared;

// One session's key-wrap run body: the wrap fulfiller limited to the session's own script, key ring and
// membership record. A plain value made from the session's fields; it holds no reference to the session,
// so a scheduler never keeps a closed session alive.
struct SessionWrapRun {
    QString userId;
    QString documentId;
    std::shared_ptr<NativeKeyDirectory> directory;
    std::shared_ptr<NativeMemberKeyring> keyring;
    std::shared_ptr<SessionShared> shared;
    std::shared_ptr<NativeSharedLocalStore> store;
    std::shared_ptr<const NativeCollaborationAPI> api;
    NativeSharedSession::TokenSource token;
    std::weak_ptr<NativeWrapHoldLog> holdLog; // none, or gone: held wraps are not reported

    // The empty run once the session let go of its identity or the key ring holds none.
    QCoro::Task<NativeWrapRun> run() const;
};
