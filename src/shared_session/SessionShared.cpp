/*
 * Keeps a session's cross-thread values, each copied in or out under a lock so that no caller
 * holds a reference into the object. The engine, key ring and session are kept as weak pointers,
 * so storing them here extends no lifetime. The support log sits behind a second lock, and
 * recording to it does not hold up the other calls.
 */
#include "shared_session/SessionShared.h"

#include "reporting/support/NativeSupportLog.h"

NativeSharedAccess SessionShared::currentAccess() const
{
    std::lock_guard guard(m_lock);
    return m_currentAccess;
}

void SessionShared::setCurrentAccess(NativeSharedAccess access)
{
    std::lock_guard guard(m_lock);
    m_currentAccess = access;
}

bool SessionShared::heldIdentity() const
{
    std::lock_guard guard(m_lock);
    return m_heldIdentity;
}

void SessionShared::setHeldIdentity(bool held)
{
    std::lock_guard guard(m_lock);
    m_heldIdentity = held;
}

// The weak pointer becomes an owning one under the lock, so the caller gets either null or an
// engine that stays alive while it is used.
std::shared_ptr<NativeSharedDocumentEngine> SessionShared::engine() const
{
    std::lock_guard guard(m_lock);
    return m_engine.lock();
}

std::shared_ptr<NativeSharedKeyring> SessionShared::keyring() const
{
    std::lock_guard guard(m_lock);
    return m_keyring.lock();
}

std::shared_ptr<NativeSharedSession> SessionShared::session() const
{
    std::lock_guard guard(m_lock);
    return m_session.lock();
}

void SessionShared::setEngine(const std::shared_ptr<NativeSharedDocumentEngine>& engine)
{
    std::lock_guard guard(m_lock);
    m_engine = engine;
}

void SessionShared::setKeyring(const std::shared_ptr<NativeSharedKeyring>& keyring)
{
    std::lock_guard guard(m_lock);
    m_keyring = keyring;
}

void SessionShared::setSession(const std::shared_ptr<NativeSharedSession>& session)
{
    std::lock_guard guard(m_lock);
    m_session = session;
}

void SessionShared::setSupportLog(std::weak_ptr<NativeSupportLog> log)
{
    std::lock_guard guard(m_logLock);
    m_supportLog = std::move(log);
}

void SessionShared::record(const QString& code, const QDateTime& at) const
{
    std::lock_guard guard(m_logLock);
    if (const std::shared_ptr<NativeSupportLog> log = m_supportLog.lock())
        log->record(code, std::nullopt, std::nullopt, at);
}
