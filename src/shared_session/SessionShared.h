#pragma once

#include "service/NativeSharedAccess.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>

class NativeSharedDocumentEngine;
class NativeSharedKeyring;
class NativeSharedSession;
class NativeSupportLog;

// What code off the main thread reads of a session (the engine's options, the key ring's hooks, the
// transport): each read takes the lock. Hooks hold this, never the session.
class SessionShared {
public:
    explicit SessionShared(NativeSharedAccess access)
        : m_currentAccess(access)
    {}

    NativeSharedAccess currentAccess() const;
    void setCurrentAccess(NativeSharedAccess access);
    bool heldIdentity() const;
    void setHeldIdentity(bool held);

    std::shared_ptr<NativeSharedDocumentEngine> engine() const;
    std::shared_ptr<NativeSharedKeyring> keyring() const;
    std::shared_ptr<NativeSharedSession> session() const;
    void setEngine(const std::shared_ptr<NativeSharedDocumentEngine>& engine);
    void setKeyring(const std::shared_ptr<NativeSharedKeyring>& keyring);
    void setSession(const std::shared_ptr<NativeSharedSession>& session);

    // The support log the engine's thread records problems into; none (or one gone) records nothing.
    // Setting it waits for a record in progress, so once set to none the old log is touched no more.
    void setSupportLog(std::weak_ptr<NativeSupportLog> log);
    void record(const QString& code, const QDateTime& at) const;

private:
    mutable std::mutex m_lock;
    NativeSharedAccess m_currentAccess;
    bool m_heldIdentity = true;
    std::weak_ptr<NativeSharedDocumentEngine> m_engine;
    std::weak_ptr<NativeSharedKeyring> m_keyring;
    std::weak_ptr<NativeSharedSession> m_session;
    // Its own lock: a record in progress holds it, and the session's other reads go on meanwhile.
    mutable std::mutex m_logLock;
    std::weak_ptr<NativeSupportLog> m_supportLog;
};
