/*
 * Carries the share sheet's requests over to an open shared session and keeps no results of its
 * own. The plain getters read the session directly; the coroutines start a call on the session,
 * its engine or its key directory and return the answer unchanged. They first copy the handle they
 * need into a local, which lives in the coroutine frame, and don't read m_session again once they
 * wait. In membership(), lookup() and isOlder() a missing engine or directory is answered here,
 * without a call.
 */
#include "shared_sheet/NativeSharedSheetSession.h"

#include "shared_keys/NativeKeyChangeModel.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/NativeSharedSession.h"

NativeSharedSheetSession::NativeSharedSheetSession(std::shared_ptr<NativeSharedSession> session)
    : m_session(std::move(session))
{}

QString NativeSharedSheetSession::userId() const
{
    return m_session->userId();
}

NativeSharedSessionState NativeSharedSheetSession::state() const
{
    return m_session->state();
}

QMetaObject::Connection NativeSharedSheetSession::whenStateChanges(QObject* context, std::function<void()> changed)
{
    // The session makes the connection and this object keeps no record of it, so a caller that
    // wants to disconnect must hold on to the returned handle.
    return m_session->whenStateChanges(context, std::move(changed));
}

QCoro::Task<NativeShareSheetSession::Result<QList<NativeAccessRequest>>> NativeSharedSheetSession::accessRequests()
{
    // A member coroutine keeps the bare `this`, not the object behind it. The local copy holds the
    // session alive until the awaited call has finished, even if this object is destroyed
    // meanwhile.
    auto session = m_session;
    auto task = session->accessRequests();
    co_return co_await task;
}

QCoro::Task<NativeMemberKeyStates> NativeSharedSheetSession::keyStates(QList<NativeSharedMember> members)
{
    auto session = m_session;
    auto states = NativeKeyChangeModel::memberKeyStates(std::move(members), session->userId(), session->directory());
    co_return co_await states;
}

QCoro::Task<std::optional<NativeSharedMembership>> NativeSharedSheetSession::membership()
{
    auto engine = m_session->engine();
    // No engine gives an empty optional, not an error: the return type has no room for a reason.
    if (!engine)
        co_return std::nullopt;
    auto task = engine->membership();
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::invite(QStringList emails,
                                                                                    NativeInviteRole role)
{
    auto session = m_session;
    // The addresses go on as given, with one role for the whole list; nothing is trimmed or
    // checked here.
    auto task = session->invite(std::move(emails), role);
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::changeRole(QString userId,
                                                                                        NativeInviteRole role)
{
    auto session = m_session;
    auto task = session->changeRole(std::move(userId), role);
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::remove(QString userId)
{
    auto session = m_session;
    auto task = session->remove(std::move(userId));
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::cancelInvite(QString email)
{
    auto session = m_session;
    auto task = session->cancelInvite(std::move(email));
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::transferRoot(QString userId)
{
    auto session = m_session;
    auto task = session->transferRoot(std::move(userId));
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::trashForEveryone()
{
    auto session = m_session;
    auto task = session->trashForEveryone();
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::answer(NativeAccessRequest request,
                                                                                    bool approve)
{
    auto session = m_session;
    auto task = session->answer(std::move(request), approve);
    co_return co_await task;
}

QCoro::Task<bool> NativeSharedSheetSession::unsentBeforeLeaving()
{
    auto session = m_session;
    auto task = session->unsentBeforeLeaving();
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<void>> NativeSharedSheetSession::leave(bool discardingUnsent)
{
    auto session = m_session;
    // Nothing here asks unsentBeforeLeaving() first. A caller that wants to warn about unsent
    // changes must ask before this call and pass the decision in the flag.
    auto task = session->leave(discardingUnsent);
    co_return co_await task;
}

std::optional<NativeIdentityKeyPair> NativeSharedSheetSession::identity() const
{
    // Returned by value, so the caller's copy stays valid if the session later changes or drops
    // its own key pair. An empty result makes NativeVerifyController::computeCode() report a
    // failed code.
    if (const auto& identity = m_session->identity())
        return *identity;
    return std::nullopt;
}

QCoro::Task<NativeShareSheetSession::Result<NativeKeyStanding>> NativeSharedSheetSession::lookup(QString userId,
                                                                                                 NativeListedKey key)
{
    auto directory = m_session->directory();
    // The caller gets a signed-out error instead of a standing, which NativeVerifyController
    // handles like a failed lookup.
    if (!directory)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    auto task = directory->lookup(std::move(userId), std::move(key));
    co_return co_await task;
}

QCoro::Task<NativeShareSheetSession::Result<NativeOlderJudgement>>
NativeSharedSheetSession::isOlder(QString userId, QString keyId, qint64 version)
{
    auto directory = m_session->directory();
    // Checked again, apart from lookup(): if the directory goes away between the two calls, the
    // result is an error and can't be mistaken for the judgement `no`.
    if (!directory)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    auto task = directory->isOlder(std::move(userId), std::move(keyId), version);
    co_return co_await task;
}

QCoro::Task<bool> NativeSharedSheetSession::verifyKey(QString userId, NativeListedKey shown)
{
    auto session = m_session;
    auto task = session->verifyKey(std::move(userId), std::move(shown));
    co_return co_await task;
}
