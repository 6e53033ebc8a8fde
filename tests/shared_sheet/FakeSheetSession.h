/*
 * Stands in for a live sharing session so that tests can steer the controllers built on it. A test
 * fills the public fields with answers, runs a controller, then reads back `calls` and `invites`.
 * The operations returning Result<void> take their outcome from the `answers` queue through
 * next(), while lookups and refreshes return what the fields hold. To order overlapping calls, a
 * test puts a SheetGate into a hold field, keeps its own pointer to it, and opens it later; the
 * call that meets the gate clears the field, so the following call runs freely.
 */
#pragma once

#include "service/NativeSharedSyncError.h"
#include "shared_sheet/NativeShareSheetSession.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QObject>

#include <deque>
#include <memory>

// A door a fake call waits behind until the test opens it.
class SheetGate : public QObject {
    Q_OBJECT

public:
    void open()
    {
        // Set before the signal goes out, so a call that reaches the gate later sees it open and
        // does not wait for a signal that has already passed.
        m_open = true;
        Q_EMIT opened();
    }
    QCoro::Task<void> passed()
    {
        if (!m_open)
            co_await qCoro(this, &SheetGate::opened);
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// The share sheet's session as a test scripts it: a published state, calls recorded by name, answers
// given by the test, and gates a call can be held behind.
class FakeSheetSession final : public QObject, public NativeShareSheetSession {
    Q_OBJECT

public:
    QString m_userId = QStringLiteral("me");
    NativeSharedSessionState m_state;
    QStringList calls;
    // One entry per invite call, in call order, so a test can check how addresses were split into
    // batches.
    QList<std::pair<QStringList, NativeInviteRole>> invites;
    // The answers of the next calls; an empty queue answers success.
    std::deque<Result<void>> answers;
    QList<NativeAccessRequest> requests;
    NativeMemberKeyStates keys;
    std::optional<NativeSharedMembership> record;
    bool unsent = false;
    std::optional<NativeIdentityKeyPair> m_identity;
    Result<NativeKeyStanding> standing = NativeKeyStanding::trusted;
    Result<NativeOlderJudgement> older = NativeOlderJudgement::no;
    bool verifies = true;
    // When set, the next refresh of that kind waits behind the gate (taken by the call).
    std::shared_ptr<SheetGate> holdRequests, holdKeys, holdRecord, holdInvite;
    // When set, the next key lookup waits behind the gate.
    std::shared_ptr<SheetGate> holdLookup;

    void publish(NativeSharedSessionState state)
    {
        // The new state is stored before the signal, because listeners read it back through
        // state() while the signal is being delivered.
        m_state = std::move(state);
        Q_EMIT published();
    }

    QString userId() const override { return m_userId; }
    NativeSharedSessionState state() const override { return m_state; }
    QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) override
    {
        return QObject::connect(this, &FakeSheetSession::published, context, std::move(changed));
    }

    QCoro::Task<Result<QList<NativeAccessRequest>>> accessRequests() override
    {
        calls.append(QStringLiteral("accessRequests"));
        // Copied before the wait: a held call returns the list as it was when the call began, even
        // if the test changes `requests` meanwhile. keyStates() and membership() do the same,
        // which is what makes a late answer an outdated one.
        const QList<NativeAccessRequest> answer = requests;
        co_await through(holdRequests);
        co_return answer;
    }
    QCoro::Task<NativeMemberKeyStates> keyStates(QList<NativeSharedMember>) override
    {
        calls.append(QStringLiteral("keyStates"));
        const NativeMemberKeyStates answer = keys;
        co_await through(holdKeys);
        co_return answer;
    }
    QCoro::Task<std::optional<NativeSharedMembership>> membership() override
    {
        calls.append(QStringLiteral("membership"));
        const std::optional<NativeSharedMembership> answer = record;
        co_await through(holdRecord);
        co_return answer;
    }
    QCoro::Task<Result<void>> invite(QStringList emails, NativeInviteRole role) override
    {
        calls.append(QStringLiteral("invite"));
        invites.append({emails, role});
        // The call and its addresses are already recorded here, but the answer is taken from the
        // queue only once the gate has opened.
        co_await through(holdInvite);
        co_return next();
    }
    QCoro::Task<Result<void>> changeRole(QString userId, NativeInviteRole role) override
    {
        calls.append(
            QStringLiteral("changeRole %1 %2").arg(userId, role == NativeInviteRole::owner ? u"owner" : u"editor"));
        co_return next();
    }
    QCoro::Task<Result<void>> remove(QString userId) override
    {
        calls.append(QStringLiteral("remove ") + userId);
        co_return next();
    }
    QCoro::Task<Result<void>> cancelInvite(QString email) override
    {
        calls.append(QStringLiteral("cancelInvite ") + email);
        co_return next();
    }
    QCoro::Task<Result<void>> transferRoot(QString userId) override
    {
        calls.append(QStringLiteral("transferRoot ") + userId);
        co_return next();
    }
    QCoro::Task<Result<void>> trashForEveryone() override
    {
        calls.append(QStringLiteral("trash"));
        co_return next();
    }
    QCoro::Task<Result<void>> answer(NativeAccessRequest request, bool approve) override
    {
        calls.append(QStringLiteral("answer %1 %2").arg(request.id, approve ? u"yes" : u"no"));
        co_return next();
    }
    QCoro::Task<bool> unsentBeforeLeaving() override
    {
        calls.append(QStringLiteral("unsentBeforeLeaving"));
        co_return unsent;
    }
    QCoro::Task<Result<void>> leave(bool discardingUnsent) override
    {
        calls.append(discardingUnsent ? QStringLiteral("leave discarding") : QStringLiteral("leave"));
        co_return next();
    }
    std::optional<NativeIdentityKeyPair> identity() const override { return m_identity; }
    QCoro::Task<Result<NativeKeyStanding>> lookup(QString, NativeListedKey) override
    {
        calls.append(QStringLiteral("lookup"));
        auto passing = through(holdLookup);
        co_await passing;
        // Read after the gate, unlike the refreshes above, so a standing set while the lookup is
        // held is the one returned.
        co_return standing;
    }
    QCoro::Task<Result<NativeOlderJudgement>> isOlder(QString, QString, qint64) override
    {
        calls.append(QStringLiteral("isOlder"));
        co_return older;
    }
    QCoro::Task<bool> verifyKey(QString userId, NativeListedKey) override
    {
        calls.append(QStringLiteral("verifyKey ") + userId);
        // A successful verification also changes the scripted standing, so a later lookup() agrees
        // with it. A failed one leaves it alone.
        if (verifies)
            standing = NativeKeyStanding::verified;
        co_return verifies;
    }

    // Runs the event loop until the queued tasks and timers of this turn have run.
    static void settle()
    {
        // Handling one event can post another, so a single pass may leave a resumed task half way;
        // five passes cover the short chains used here.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static Result<void> refused(NativeCollaborationCode code)
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::refused(code, {})));
    }

Q_SIGNALS:
    void published();

private:
    Result<void> next()
    {
        if (answers.empty())
            return {};
        Result<void> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Takes the field by reference to clear it. The reference is used only before the first
    // suspension; after that the coroutine works with its own pointer.
    static QCoro::Task<void> through(std::shared_ptr<SheetGate>& hold)
    {
        // Moving the pointer out makes the gate hold one call only, and keeps the gate alive while
        // this coroutine waits on it, even if the test drops its copy.
        std::shared_ptr<SheetGate> gate = std::exchange(hold, nullptr);
        if (gate) {
            auto passing = gate->passed();
            co_await passing;
        }
    }
};
