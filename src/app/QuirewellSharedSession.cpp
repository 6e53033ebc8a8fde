/*
 * Passes the coordinator's calls straight to the shared session it holds, keeping no state of its
 * own. The session is dereferenced without a check, so it must not be null; the registry tests for
 * that before it makes a wrapper.
 */
#include "app/QuirewellSharedSession.h"

#include "app/QuirewellSharedEngine.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared_session/NativeSharedSession.h"

QuirewellSharedSession::QuirewellSharedSession(std::shared_ptr<NativeSharedSession> session)
    : m_session(std::move(session))
{}

QString QuirewellSharedSession::documentId() const
{
    return m_session->documentId();
}

QString QuirewellSharedSession::userId() const
{
    return m_session->userId();
}

bool QuirewellSharedSession::isClosed() const
{
    return m_session->isClosed();
}

std::optional<NativeSharedStop> QuirewellSharedSession::stopped() const
{
    return m_session->stopped();
}

void QuirewellSharedSession::reopen()
{
    m_session->reopen();
}

void QuirewellSharedSession::resume()
{
    m_session->resume();
}

void QuirewellSharedSession::restartAfterCollaborationOff()
{
    m_session->restartAfterCollaborationOff();
}

void QuirewellSharedSession::libraryChanged()
{
    m_session->libraryChanged();
}

CloudSharedSession::State QuirewellSharedSession::state() const
{
    return {m_session->state().access, m_session->state().role};
}

std::shared_ptr<CloudSharedEngine> QuirewellSharedSession::engine() const
{
    // A session may have no engine, which callers see as null. Otherwise each call makes a new
    // adapter over the same engine and store, so an adapter kept by a caller stays with the engine
    // it was made from.
    if (!m_session->engine())
        return nullptr;
    return std::make_shared<QuirewellSharedEngine>(m_session->engine(), m_session->engineOptions().store,
                                                   m_session->documentId());
}
