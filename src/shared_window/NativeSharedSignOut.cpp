/*
 * Runs a shared sign-out as a chain of coroutines: prepare() ends the matching participants side
 * by side, posts what the outbox still holds, clears what is kept for the account and announces
 * the end. The first two phases run detached and report through a NativeSharedMoment, while
 * bounded() waits for that moment or for the time limit. What a detached phase shares with
 * prepare() sits behind shared pointers, because the phase may still be running when prepare() has
 * gone on.
 */
#include "shared_window/NativeSharedSignOut.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "shared_keys/NativeKeyDirectories.h"
#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedUploads.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared_session/NativeSignOutParticipant.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedMoment.h"
#include "shared_window/NativeSharedSignOutNotice.h"
#include "shared_window/NativeSignOutGate.h"

#include <QDateTime>

namespace {

// Nobody awaits this task, so it takes its parameters by value: its frame owns what it uses until
// it ends. Held edits are flushed before signOut() starts, and the participant that finishes last
// reaches `done`; with three of them *left goes 3, 2, 1, 0.
QCoro::Task<void> takePart(std::shared_ptr<NativeSignOutParticipant> participant, std::shared_ptr<int> left,
                           std::shared_ptr<NativeSharedMoment> done)
{
    {
        auto flushing = participant->flushHeld();
        co_await flushing;
    }
    {
        auto signingOut = participant->signOut();
        co_await signingOut;
    }
    if (--*left == 0)
        done->reach();
}

// Writes `count` before it reaches `done`, so a waiter woken by `done` reads the final number.
// After a timeout the write still has a target, as this frame shares ownership of it.
QCoro::Task<void> runFlush(std::shared_ptr<NativeSharedLocalStore> store,
                           std::shared_ptr<const NativeCollaborationAPI> api, NativeSharedSignOut::Token token,
                           std::shared_ptr<bool> cancelled, std::shared_ptr<qint64> count,
                           std::shared_ptr<NativeSharedMoment> done)
{
    auto flushing = NativeSharedSignOut::flushOutbox(std::move(store), std::move(api), std::move(token), cancelled);
    *count = co_await flushing;
    done->reach();
}

} // namespace

QCoro::Task<bool> NativeSharedSignOut::bounded(std::shared_ptr<NativeSharedMoment> done, double limit,
                                               std::shared_ptr<NativeSharedClock> clock)
{
    auto gate = std::make_shared<NativeSignOutGate>();
    // The callback goes through the main thread, so the gate is not resumed on whatever thread the
    // clock calls from. Without a clock there is no timer, and the wait lasts until `done` is
    // reached.
    const std::shared_ptr<NativeScheduled> timer =
        clock ? clock->after(limit, [gate] { MainThread::post([gate] { gate->resume(false); }); }) : nullptr;
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would go with the temporary lambda at the end of this statement. After a timeout
    // this coroutine goes on waiting for `done` by itself.
    [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<NativeSignOutGate> gate,
       std::shared_ptr<NativeScheduled> timer) -> QCoro::Task<void> {
        co_await done->wait();
        if (timer)
            timer->cancel();
        gate->resume(true);
    }(done, gate, timer);
    co_return co_await gate->wait();
}

QCoro::Task<qint64> NativeSharedSignOut::flushOutbox(std::shared_ptr<NativeSharedLocalStore> store,
                                                     std::shared_ptr<const NativeCollaborationAPI> api, Token token,
                                                     std::shared_ptr<bool> cancelled)
{
    auto reading = store->allOutbox();
    const auto entries = co_await reading;
    if (!entries)
        co_return 0;
    // Documents in the order they first appear, each with its entries in the store's order.
    QList<QString> order;
    // A QHash keeps no order, so `order` beside it remembers which document came first.
    QHash<QString, QList<NativeSharedOutboxEntry>> byDocument;
    for (const NativeSharedOutboxEntry& entry : *entries) {
        // Such an entry is neither marked nor posted; it stays in the store and counts among those
        // left queued.
        if (entry.unopenable)
            continue;
        if (!byDocument.contains(entry.documentId))
            order.append(entry.documentId);
        byDocument[entry.documentId].append(entry);
    }
    qint64 count = 0;
    for (const QString& documentId : order) {
        for (const NativeSharedOutboxEntry& entry : byDocument.value(documentId)) {
            // Looked at between entries only: one whose post has begun is still finished and
            // removed.
            if (cancelled && *cancelled)
                co_return count;
            if (!entry.attempted) {
                auto marking = store->markAttempted(entry.documentId, entry.batchId);
                co_await marking; // a failed mark changes nothing here
            }
            auto asking = token();
            const std::expected<QString, NativeAnyError> given = co_await asking;
            // Leaves the inner loop only. With entries A1, A2 and B1 and a failure at A1, A2 is
            // not tried, so it cannot overtake A1, but B1 still is.
            if (!given)
                break;
            auto posting = api->postChange(entry.documentId,
                                           NativeSharedChangeUpload{entry.batchId, entry.generation, entry.ct}, *given);
            const auto posted = co_await posting;
            if (!posted)
                break;
            // Removed only after a successful post, so a failed one keeps its entry. An entry that
            // was posted but could not be removed is not counted.
            auto removing = store->remove(entry.documentId, entry.batchId);
            const auto removed = co_await removing;
            if (!removed)
                break;
            ++count;
        }
    }
    co_return count;
}

QCoro::Task<NativeSignOutCheck> NativeSharedSignOut::prepare(
    QString userId, QList<std::shared_ptr<NativeSignOutParticipant>> participants,
    std::shared_ptr<NativeSharedLocalStore> store, std::shared_ptr<const NativeCollaborationAPI> api, Token token,
    std::shared_ptr<NativeSharedClock> clock, std::function<QCoro::Task<void>()> library,
    std::function<void(const QString&)> forgetUnrecordedInvites, NativeKeyDirectories* keyDirectories,
    NativeSupportLog* supportLog, NativeSharedSignOutNotice* signedOut)
{
    // Participants of other accounts are left alone; ids compare unit for unit.
    QList<std::shared_ptr<NativeSignOutParticipant>> selected;
    for (const std::shared_ptr<NativeSignOutParticipant>& participant : participants) {
        if (participant && participant->signOutUserId() == userId)
            selected.append(participant);
    }

    // Participants: bounded, never cancelled; those still at work go on in the background.
    auto participantsDone = std::make_shared<NativeSharedMoment>();
    if (selected.isEmpty()) {
        // Without participants nobody else would reach the moment, and the wait below would last
        // the whole limit.
        participantsDone->reach();
    } else {
        // Counted in full before the first task starts: a task runs at once up to its first
        // suspension, so counting up along the way could reach zero while others have yet to
        // start.
        auto left = std::make_shared<int>(int(selected.size()));
        for (const std::shared_ptr<NativeSignOutParticipant>& participant : selected)
            takePart(participant, left, participantsDone);
    }
    {
        auto waiting = bounded(participantsDone, phaseLimit, clock);
        co_await waiting;
    }

    // The outbox: bounded, and cancelled between entries at the limit.
    auto flushed = std::make_shared<NativeSharedMoment>();
    auto cancelled = std::make_shared<bool>(false);
    auto count = std::make_shared<qint64>(0);
    runFlush(store, api, token, cancelled, count, flushed);
    bool inTime = false;
    {
        auto waiting = bounded(flushed, phaseLimit, clock);
        inTime = co_await waiting;
    }
    NativeSignOutCheck check;
    // The count is taken only from a flush that has ended. If 3 of 5 entries went up before the
    // limit, posted stays 0 and the flush stops before its next entry.
    if (inTime)
        check.posted = *count;
    else
        *cancelled = true;
    {
        // Read again instead of worked out from the count, which says nothing after a timeout or
        // about skipped entries.
        auto reading = store->allOutbox();
        const auto left = co_await reading;
        check.leftQueued = left ? left->size() : 0;
    }

    // Not bounded: the sign-out waits here as long as the library takes.
    if (library) {
        auto signingOut = library();
        co_await signingOut;
    }
    if (keyDirectories)
        keyDirectories->forget(userId);
    if (forgetUnrecordedInvites)
        forgetUnrecordedInvites(userId);
    // Announced after the clean-up, so a listener finds the account's keys and invites already
    // forgotten.
    if (signedOut)
        signedOut->post(QString::fromLatin1(signedOutNotice));
    if (check.leftQueued > 0 && supportLog)
        supportLog->record(QString::fromLatin1(leftQueuedName), std::nullopt, std::nullopt,
                           QDateTime::currentDateTimeUtc());
    co_return check;
}

QCoro::Task<void> NativeSharedSignOut::endSession(std::shared_ptr<NativeSharedSession> session)
{
    // The cast finds out whether this session has a sign-out of its own; a plain stop is for those
    // without one. `session` must not be null.
    if (auto* own = dynamic_cast<NativeSignOutParticipant*>(session.get())) {
        auto signingOut = own->signOut();
        co_await signingOut;
        co_return;
    }
    session->stop(NativeSharedStop::signedOut);
}
