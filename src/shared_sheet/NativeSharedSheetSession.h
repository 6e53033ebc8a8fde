/*
 * Lets code written against NativeShareSheetSession, such as NativeVerifyController, work on a
 * real NativeSharedSession. The object holds one shared pointer and no other state, so several of
 * them can stand on the same session without getting out of step.
 */
#pragma once

#include "shared_sheet/NativeShareSheetSession.h"

#include <memory>

// The forward declaration is enough because the header just holds and passes a shared pointer; the
// source file includes the full type to call it.
class NativeSharedSession;

// The share sheet's view of an open shared session: each call goes to the session, its engine or its
// key directory.
class NativeSharedSheetSession final : public NativeShareSheetSession {
public:
    // The session must not be null, since the methods use it without a check.
    explicit NativeSharedSheetSession(std::shared_ptr<NativeSharedSession> session);

    QString userId() const override;
    NativeSharedSessionState state() const override;
    QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) override;
    QCoro::Task<Result<QList<NativeAccessRequest>>> accessRequests() override;
    QCoro::Task<NativeMemberKeyStates> keyStates(QList<NativeSharedMember> members) override;
    QCoro::Task<std::optional<NativeSharedMembership>> membership() override;
    QCoro::Task<Result<void>> invite(QStringList emails, NativeInviteRole role) override;
    QCoro::Task<Result<void>> changeRole(QString userId, NativeInviteRole role) override;
    QCoro::Task<Result<void>> remove(QString userId) override;
    QCoro::Task<Result<void>> cancelInvite(QString email) override;
    QCoro::Task<Result<void>> transferRoot(QString userId) override;
    QCoro::Task<Result<void>> trashForEveryone() override;
    QCoro::Task<Result<void>> answer(NativeAccessRequest request, bool approve) override;
    QCoro::Task<bool> unsentBeforeLeaving() override;
    QCoro::Task<Result<void>> leave(bool discardingUnsent) override;
    std::optional<NativeIdentityKeyPair> identity() const override;
    QCoro::Task<Result<NativeKeyStanding>> lookup(QString userId, NativeListedKey key) override;
    QCoro::Task<Result<NativeOlderJudgement>> isOlder(QString userId, QString keyId, qint64 version) override;
    QCoro::Task<bool> verifyKey(QString userId, NativeListedKey shown) override;

    const std::shared_ptr<NativeSharedSession>& session() const { return m_session; }

private:
    // Shared ownership: the session lives at least as long as this object, and longer while a
    // coroutine still holds its own copy.
    std::shared_ptr<NativeSharedSession> m_session;
};
