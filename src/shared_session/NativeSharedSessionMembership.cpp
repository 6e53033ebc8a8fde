// Membership operations of an open shared script: the service decides, the membership record inside the
// document follows when this session may write it, and what could not be written is put right later by
// reconciliation (invites are also kept, with their role, among the unrecorded invites).

#include "shared_session/NativeSharedSession.h"
#include "shared_session/SessionWithToken.h"

#include "platform/NativeAnalytics.h"
#include "service/NativeCollaborationAPI.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/membership/NativeMembershipRecord.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_session/SessionMemberList.h"

#include <algorithm>

namespace {

using Session = NativeSharedSession;

// Order and duplicates are kept; an entry whose normalized form is empty is dropped, so three
// entries with one such give two addresses.
QStringList normalized(const QStringList& emails)
{
    QStringList addresses;
    for (const QString& email : emails)
        if (const QString address = NativeSharedMembership::normalizedEmail(email); !address.isEmpty())
            addresses.append(address);
    return addresses;
}

using SessionWithToken::withToken;

} // namespace

// Whether a membership edit may be handed to the engine now. It takes an open session with Edit
// access and no stop, a readable engine with at least one head, and one of the statuses listed
// below.
QCoro::Task<bool> NativeSharedSession::canRecord()
{
    if (m_closed || m_state.access != NativeSharedAccess::Edit || m_state.stopped)
        co_return false;
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    if (!engine->isReadable())
        co_return false;
    auto reading = engine->heads();
    if ((co_await reading).isEmpty())
        co_return false;
    // Being offline or in the trash does not prevent recording, because the edit goes to the
    // engine and not to the service. Statuses not named here, waitingForKey among them, answer
    // false.
    switch (engine->status()) {
    case NativeSharedSyncStatus::saved:
    case NativeSharedSyncStatus::saving:
    case NativeSharedSyncStatus::offline:
    case NativeSharedSyncStatus::inTrash:
    case NativeSharedSyncStatus::snapshotUnreadable:
        co_return true;
    default:
        co_return false;
    }
}

// True means the engine took the edit, not that it was flushed; recordKept is for callers that
// need more. The caller asks canRecord first, since nothing here checks access.
QCoro::Task<bool> NativeSharedSession::record(NativeMembershipEdit edit)
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto editing = engine->edit(NativeSharedEdit{NativeSharedEdit::Membership{std::move(edit)}});
    // The engine refuses a change too large to seal unapplied: like every other refusal, not recorded.
    co_return (co_await editing).has_value();
}

// Like record, but it also flushes and then requires that the engine holds nothing in memory only.
// False can therefore mean that the edit was applied but not yet kept.
QCoro::Task<bool> NativeSharedSession::recordKept(NativeMembershipEdit edit)
{
    const std::shared_ptr<NativeSharedDocumentEngine> engine = m_engine;
    auto editing = engine->edit(NativeSharedEdit{NativeSharedEdit::Membership{std::move(edit)}});
    if (!(co_await editing))
        co_return false;
    auto flushing = engine->flush();
    co_await flushing;
    // The count is asked of the engine as a whole, not of this edit: 0 answers true, 1 or more
    // answers false.
    co_return engine->memoryOnly() == 0;
}

// The outcome is dropped on purpose: callers come here after the service has already made the
// change, so a refusal by the record must not turn their success into a failure.
QCoro::Task<void> NativeSharedSession::recordIfAllowed(NativeMembershipEdit edit)
{
    auto checking = canRecord();
    if (!co_await checking)
        co_return;
    auto recording = record(std::move(edit));
    co_await recording;
}

// Looks in the members last published in the state, and only among the joined ones. An open invite
// has no user id to compare, so it is passed over, and an unknown user gives no address.
std::optional<QString> NativeSharedSession::listedEmail(const QString& userId) const
{
    for (const NativeSharedMember& member : m_state.members)
        if (const NativeJoinedMember* joined = member.joined(); joined && joined->userId == userId)
            return joined->email;
    return std::nullopt;
}

QCoro::Task<void> NativeSharedSession::refreshMembers()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    // Called after a change of the members: a fetch answered before it must not stand for the list.
    auto refreshing = m_members->refreshAfterChange();
    const auto refreshed = co_await refreshing;
    // After a failed fetch the old list stays and no reconciliation is scheduled from here, as it
    // would compare against a list known to be out of date.
    if (!refreshed || m_closed)
        co_return;
    if (const auto current = m_members->current())
        setState([&](NativeSharedSessionState& state) { state.members = *current; });
    // Key changes are read after the new list is in the state and before reconciliation is
    // scheduled.
    if (m_readKeyChanges) {
        auto reading = m_readKeyChanges();
        co_await reading;
    }
    scheduleReconcile();
}

// The service is asked first, and its refusal returns before the record, the unrecorded invites or
// the list are touched. After its answer the call succeeds even if the record could not be
// written.
QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::invite(QStringList emails, NativeInviteRole role)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    // The answer's list is as of this call: one fetched after it (an invitee joining meanwhile) stands. A fetch
    // sent while the call ran may have been answered before the invite took effect, though: then a list
    // fetched after the answer is taken, so neither the invited nor someone who joined meanwhile is hidden.
    const quint64 stamp = m_members->mark();
    // The lambda refers to the arguments in this coroutine's frame, which stay valid because the
    // call is awaited before the function goes on.
    auto calling = withToken<std::optional<QList<NativeSharedMember>>>(
        m_token, [&](const QString& token) { return m_api->invite(m_documentId, emails, role, token); });
    // The answer has two layers: an error means the service refused, while a success may still
    // come without a list.
    const auto answered = co_await calling;
    if (!answered)
        co_return std::unexpected(answered.error());

    // With no usable address the recording and the count are skipped, but the member list is still
    // brought up to date below.
    const QStringList addresses = normalized(emails);
    if (!addresses.isEmpty()) {
        // Stays false both when the session may not record and when the engine refuses the edit,
        // so either way the invites are kept for later.
        bool recorded = false;
        auto checking = canRecord();
        if (co_await checking) {
            auto recording =
                record(NativeMembershipEdit{NativeMembershipEdit::RecordInvites{addresses, role, m_userId}});
            recorded = co_await recording;
        }
        if (recorded) {
            // Now that the record holds these addresses, an entry kept from an earlier attempt
            // must not be recorded again by reconciliation.
            m_unrecorded->drop(m_userId, m_documentId, addresses);
            if (m_triggerWraps)
                m_triggerWraps();
        } else {
            // Reconciliation records them, with this role, once the session may.
            m_unrecorded->keep(m_userId, m_documentId, addresses, role);
        }
        // Counts the normalized addresses, capped at 1,000,000: inviting three people reports 3.
        // The analytics are held weakly, and without them nothing is reported.
        if (const std::shared_ptr<NativeAnalytics> analytics = m_analytics.lock())
            analytics->capture(QStringLiteral("share_invited"),
                               {{QStringLiteral("count"),
                                 NativeAnalyticsValue::count(std::min<qint64>(addresses.size(), 1'000'000))}});
    }

    // Without a list in the answer, or with one that may be older than another fetch's, one is fetched now.
    if (!*answered || !m_members->take(**answered, stamp)) {
        auto refreshing = m_members->refreshAfterChange();
        co_await refreshing;
    }
    if (const auto current = m_members->current())
        setState([&](NativeSharedSessionState& state) { state.members = *current; });
    scheduleReconcile();
    co_return {};
}

// Service first, then the record if this session may write it, then a fresh list. Only the service
// call decides the result.
QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::changeRole(QString userId, NativeInviteRole role)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    auto calling = withToken<void>(
        m_token, [&](const QString& token) { return m_api->changeRole(m_documentId, userId, role, token); });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    auto recording = recordIfAllowed(NativeMembershipEdit{NativeMembershipEdit::RecordRole{userId, role}});
    co_await recording;
    auto refreshing = refreshMembers();
    co_await refreshing;
    co_return {};
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::remove(QString userId)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    // Read before the call, because the refresh at the end replaces the list and the removed
    // member's address could no longer be found there.
    const std::optional<QString> email = listedEmail(userId);
    auto calling = withToken<void>(
        m_token, [&](const QString& token) { return m_api->removeMember(m_documentId, userId, token); });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    // An invite still waiting to be recorded would otherwise put the removed person back into the
    // record. Unlike in invite(), no user is named here, so the entry is looked for by document
    // and address.
    if (email)
        m_unrecorded->drop(std::nullopt, m_documentId, {*email});
    auto recording = recordIfAllowed(NativeMembershipEdit{NativeMembershipEdit::ForgetMember{userId, email}});
    co_await recording;
    auto refreshing = refreshMembers();
    co_await refreshing;
    co_return {};
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::cancelInvite(QString email)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    auto calling =
        withToken<void>(m_token, [&](const QString& token) { return m_api->cancelInvite(m_documentId, email, token); });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    // Dropped before the refresh below, which schedules reconciliation: that must not find the
    // cancelled invite still waiting to be recorded.
    m_unrecorded->drop(std::nullopt, m_documentId, {email});
    auto recording = recordIfAllowed(NativeMembershipEdit{NativeMembershipEdit::ForgetInvite{email}});
    co_await recording;
    auto refreshing = refreshMembers();
    co_await refreshing;
    co_return {};
}

// Hands the root role from this user to `userId`. The record names both, since the edit changes
// the standing of two members at once.
QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::transferRoot(QString userId)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    auto calling = withToken<void>(
        m_token, [&](const QString& token) { return m_api->transferRoot(m_documentId, userId, token); });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    auto recording = recordIfAllowed(NativeMembershipEdit{NativeMembershipEdit::RootTransfer{m_userId, userId}});
    co_await recording;
    auto refreshing = refreshMembers();
    co_await refreshing;
    // This session's own access and role come from the row, not from the member list, so the row
    // is fetched as well. Its result is not looked at: the transfer stands even if this fetch
    // fails.
    auto fetching = fetchRow();
    co_await fetching;
    co_return {};
}

// The membership record is not involved. The row is fetched again so that the state follows the
// service, and a failed fetch does not undo the success.
QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::trashForEveryone()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    auto calling =
        withToken<void>(m_token, [&](const QString& token) { return m_api->setTrashed(m_documentId, true, token); });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    auto fetching = fetchRow();
    co_await fetching;
    co_return {};
}

// Only passes on what the service answers; the requests are not kept in the state, so each call
// asks anew.
QCoro::Task<NativeSharedSession::Result<QList<NativeAccessRequest>>> NativeSharedSession::accessRequests()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    auto calling = withToken<QList<NativeAccessRequest>>(
        m_token, [&](const QString& token) { return m_api->accessRequests(m_documentId, token); });
    co_return co_await calling;
}

// An approval turns the order of the other operations round: the record comes first and the
// service second. A refusal of the request writes nothing to the record and goes straight to the
// service.
QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::answer(NativeAccessRequest request, bool approve)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    if (approve) {
        // The person goes in only once the record holds them and the engine holds nothing unsent.
        const QString email = NativeSharedMembership::normalizedEmail(request.email);
        bool kept = false;
        if (!email.isEmpty()) {
            auto checking = canRecord();
            if (co_await checking) {
                auto recording = recordKept(NativeMembershipEdit{
                    NativeMembershipEdit::RecordInvites{{email}, NativeInviteRole::editor, m_userId}});
                kept = co_await recording;
            }
        }
        // An address that normalizes to nothing, a session that may not record and an edit not
        // kept all end here, before the service hears of it, so the request stays open.
        if (!kept)
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    }
    auto calling = withToken<void>(m_token, [&](const QString& token) {
        return m_api->resolveAccessRequest(m_documentId, request.id, approve, token);
    });
    if (const auto called = co_await calling; !called)
        co_return std::unexpected(called.error());
    // Only an approval brings in someone who needs the keys wrapped for them.
    if (approve && m_triggerWraps)
        m_triggerWraps();
    auto refreshing = refreshMembers();
    co_await refreshing;
    co_return {};
}

// Writes this user's departure into the record and answers the operation that takes it back. An
// empty function means that nothing was recorded, so the caller has nothing to flush or to
// restore.
QCoro::Task<std::function<QCoro::Task<void>()>> NativeSharedSession::recordLeaving()
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    const std::function<QCoro::Task<void>()> nothing;
    auto asking = canRecord();
    if (!co_await asking)
        co_return nothing;
    auto reading = m_engine->membership();
    const std::optional<NativeSharedMembership> record = co_await reading;
    if (!record)
        co_return nothing;
    // One value describes both directions: Leave is built from it now, and Restore later puts back
    // the same member entry and invites.
    const NativeMembershipRestore restore = NativeMembershipRecord::leaving(record, m_userId, listedEmail(m_userId));
    // The record holds neither this user as a member nor invites to take out, so an edit would
    // change nothing.
    if (!restore.member && restore.invites.isEmpty())
        co_return nothing;
    auto recording = this->record(NativeMembershipEdit{NativeMembershipEdit::Leave{restore}});
    if (!co_await recording)
        co_return nothing;
    // Weak, so that a caller holding on to the operation does not keep the session alive; once the
    // session is gone, restoring does nothing.
    const std::weak_ptr<NativeSharedSession> weak = self;
    // The captures live in this function object and not in the coroutine's frame, so the caller
    // has to keep the object until the task it returned has ended.
    std::function<QCoro::Task<void>()> restoring = [weak, restore]() -> QCoro::Task<void> {
        if (const std::shared_ptr<NativeSharedSession> session = weak.lock()) {
            auto putting = session->record(NativeMembershipEdit{NativeMembershipEdit::Restore{restore}});
            co_await putting;
        }
    };
    co_return restoring;
}
