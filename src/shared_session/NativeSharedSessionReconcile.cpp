// Reconciliation: the session's repair loop for the membership record. Whenever the session learns
// something about membership it plans the edit that brings the record in line with the service's list and
// this user's unrecorded invites, checks new members' invite claims on this device, and records the plan.

#include "shared_session/NativeSharedSession.h"

#include "platform/NativeSharedClock.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/membership/NativeMembershipRecord.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_session/SessionMemberList.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

void NativeSharedSession::scheduleReconcile()
{
    if (m_closed || m_state.stopped)
        return;
    if (m_reconciling) {
        m_reconcileAgain = true;
        return;
    }
    m_reconciling = true;
    reconcileLoop(shared_from_this());
}

QCoro::Task<void> NativeSharedSession::reconcileLoop(std::shared_ptr<NativeSharedSession> self)
{
    // Requests that come while a pass runs fold into one more pass.
    self->m_reconcileAgain = false;
    auto pass = self->reconcile();
    co_await pass;
    while (self->m_reconcileAgain && !self->m_closed && !self->m_state.stopped) {
        self->m_reconcileAgain = false;
        auto again = self->reconcile();
        co_await again;
    }
    self->m_reconciling = false;
}

void NativeSharedSession::logClaimedTwice(const NativeMembershipPlan& plan)
{
    if (const std::shared_ptr<NativeSupportLog> log = m_supportLog.lock(); plan.problem && log)
        log->record(QStringLiteral("shared_session.invite_claimed_twice"), std::nullopt, std::nullopt,
                    m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc());
}

QCoro::Task<void> NativeSharedSession::reconcile()
{
    ++m_reconcilePasses;
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    // Read afresh after every wait: a session whose application went has let go of the application's list.
    const auto unrecorded = [this]() -> NativeUnrecordedInvites& { return *m_unrecorded; };

    auto checking = canRecord();
    if (!co_await checking || m_closed || !engine->isReadable())
        co_return;
    auto reading = engine->membership();
    const std::optional<NativeSharedMembership> found = co_await reading;
    if (!found || m_closed)
        co_return;

    const NativeMembershipDraft first =
        NativeMembershipRecord::plan(found, m_state.members, m_userId, unrecorded().list(m_userId, m_documentId));
    // Anyone but a listed root or owner ends here.
    if (first.isEmpty()) {
        logClaimedTwice(first);
        co_return;
    }

    auto refreshing = m_members->refresh();
    const auto fresh = co_await refreshing;
    if (!fresh || m_closed) {
        logClaimedTwice(first);
        co_return;
    }
    const QList<NativeSharedMember> members = m_members->current().value_or(*fresh);
    setState([&](NativeSharedSessionState& state) { state.members = members; });

    auto checkingAgain = canRecord();
    if (!co_await checkingAgain || m_closed || !engine->isReadable()) {
        logClaimedTwice(first);
        co_return;
    }
    auto readingAgain = engine->membership();
    const std::optional<NativeSharedMembership> again = co_await readingAgain;
    if (!again || m_closed) {
        logClaimedTwice(first);
        co_return;
    }

    // An unrecorded invite the service no longer lists is forgotten rather than recorded.
    QSet<QString> listed;
    for (const NativeSharedMember& member : *fresh) {
        if (const NativeJoinedMember* joined = member.joined())
            listed.insert(NativeSharedMembership::normalizedEmail(joined->email));
        else if (const NativePendingInvite* invite = member.invited())
            listed.insert(NativeSharedMembership::normalizedEmail(invite->email));
    }
    QStringList stale;
    for (const NativeUnrecordedInvite& invite : unrecorded().list(m_userId, m_documentId))
        if (!listed.contains(invite.email))
            stale.append(invite.email);
    if (!stale.isEmpty())
        unrecorded().drop(m_userId, m_documentId, stale);

    const NativeMembershipDraft second =
        NativeMembershipRecord::plan(again, *fresh, m_userId, unrecorded().list(m_userId, m_documentId));
    // The first user id to claim an address on this device holds it; a failing seal store refuses.
    QHash<QString, bool> claims;
    const std::shared_ptr<NativeSharedLocalStore> store = m_store;
    for (const NativeMembershipPlan::Conversion& conversion : second.members) {
        bool accepted = false;
        if (store) {
            auto claiming = store->claimInviteSeal(m_documentId, conversion.email, conversion.userId);
            const auto claimed = co_await claiming;
            accepted = claimed && *claimed;
        }
        claims.insert(conversion.email + QChar(0) + conversion.userId, accepted);
    }
    const NativeMembershipPlan plan = second.claimed([&claims](const QString& email, const QString& userId) {
        return claims.value(email + QChar(0) + userId, false);
    });
    if (plan.isEmpty() || m_closed) {
        logClaimedTwice(plan);
        co_return;
    }

    auto checkingLast = canRecord();
    if (!co_await checkingLast) {
        logClaimedTwice(plan);
        co_return;
    }
    auto recording = record(NativeMembershipEdit{NativeMembershipEdit::Reconcile{plan}});
    if (co_await recording) {
        QStringList recorded;
        for (const NativeUnrecordedInvite& invite : plan.invites)
            recorded.append(invite.email);
        for (const NativeMembershipPlan::Conversion& conversion : plan.members)
            recorded.append(conversion.email);
        unrecorded().drop(m_userId, m_documentId, recorded);
        // New people need the script's key.
        if ((!plan.invites.isEmpty() || !plan.members.isEmpty()) && m_triggerWraps)
            m_triggerWraps();
    }
    logClaimedTwice(plan);
}
