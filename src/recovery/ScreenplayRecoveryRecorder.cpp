/*
 * Copies a script's unsaved state to the recovery store once its edits go quiet, and keeps trying
 * when the disk refuses. An edit arms the deadline, which calls recordNow; that takes a snapshot,
 * queues the copy and a version, and the result comes back on the main thread in copyAttempted.
 * Saves and discards share one attempt counter, by which late results are recognised and dropped.
 */
#include "recovery/ScreenplayRecoveryRecorder.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"

#include <algorithm>

// Members are initialised in declaration order, so the deadline takes its clock from m_clock, the
// parameter having been moved from by then.
ScreenplayRecoveryRecorder::ScreenplayRecoveryRecorder(ScreenplayStores stores, SnapshotProvider snapshot,
                                                       std::shared_ptr<NativeSharedClock> clock, const QUuid& id,
                                                       double quiet, double longest)
    : m_id(id)
    , m_stores(std::move(stores))
    , m_snapshot(std::move(snapshot))
    , m_clock(std::move(clock))
    , m_self(std::make_shared<ScreenplayRecoveryRecorder*>(this))
    , m_deadline(quiet, longest, m_clock, [this] { recordNow(); })
{}

ScreenplayRecoveryRecorder::~ScreenplayRecoveryRecorder()
{
    cancelRetry();
}

void ScreenplayRecoveryRecorder::documentChanged(const QDateTime& at)
{
    m_deadline.changed(at, m_clock->now());
}

void ScreenplayRecoveryRecorder::recordNow(std::function<void()> done)
{
    // Stopped first, so that a direct call is not followed by the timer saving the same change
    // again.
    m_deadline.stop();

    const std::optional<Snapshot> snapshot = m_snapshot ? m_snapshot() : std::nullopt;
    if (!snapshot) {
        discard(std::move(done));
        return;
    }

    // Counted as written once queued: a failed write is logged by the store, and the next discard still
    // tries to remove whatever is there.
    m_hasRecoveryCopy = true;
    const QDateTime now = m_clock->now();
    const quint64 attempt = ++m_attempt;
    auto outcome = [weak = std::weak_ptr(m_self), attempt](std::optional<DiskRefusal> refused) {
        // The weak pointer is locked only on the main thread, where the recorder lives, so it
        // cannot be destroyed between the check and the call.
        MainThread::post([weak, attempt, refused] {
            if (const auto self = weak.lock())
                (*self)->copyAttempted(attempt, refused);
        });
    };
    m_stores.recovery->save(snapshot->model, m_id, snapshot->title, snapshot->filePath, now, std::move(done),
                            snapshot->sealed, std::move(outcome));
    m_stores.versions->record(snapshot->model, ScreenplayVersion::Kind::WhileWriting, snapshot->title,
                              snapshot->filePath, now, whileWritingInterval, {}, snapshot->sealed);
}

void ScreenplayRecoveryRecorder::copyAttempted(quint64 attempt, std::optional<DiskRefusal> refused)
{
    // If attempt 4 was queued before the result of attempt 3 arrives, that result is ignored.
    if (attempt != m_attempt)
        return;
    if (!refused) {
        cancelRetry();
        m_retryDelay.reset();
        tell(std::nullopt);
        return;
    }
    // What the writer typed is in no copy: keep trying, more slowly, until the disk takes one.
    m_retryDelay = m_retryDelay ? std::min(*m_retryDelay * 2, longestRetryDelay) : firstRetryDelay;
    // Refusals in a row wait 2, 4, 8, 16, 32 and then 60 s, as 64 is capped. A refused save after
    // a new edit lengthens the wait too.
    cancelRetry();
    // Cancelling cannot recall an action already posted to the main thread, so the action also
    // checks that m_retry is still set.
    m_retry = m_clock->after(*m_retryDelay, [weak = std::weak_ptr(m_self), attempt] {
        MainThread::post([weak, attempt] {
            const auto self = weak.lock();
            // A change since then has a copy of its own coming.
            if (!self || attempt != (*self)->m_attempt || !(*self)->m_retry || (*self)->m_deadline.isArmed())
                return;
            (*self)->m_retry.reset();
            (*self)->recordNow();
        });
    });
    tell(refused);
}

void ScreenplayRecoveryRecorder::tell(std::optional<DiskRefusal> refused)
{
    // A kept copy is reported only after a refusal; refusals are reported each time.
    if (!refused && !m_toldRefused)
        return;
    m_toldRefused = bool(refused);
    if (m_outcome)
        m_outcome(refused);
}

void ScreenplayRecoveryRecorder::cancelRetry()
{
    if (m_retry) {
        m_retry->cancel();
        m_retry.reset();
    }
}

// Raising m_attempt makes the result of a save still under way stale, so a late refusal cannot
// start new retries.
void ScreenplayRecoveryRecorder::discard(std::function<void()> done)
{
    m_deadline.stop();
    cancelRetry();
    m_retryDelay.reset();
    // Nothing is left unsaved: no copy is missing any more.
    ++m_attempt;
    tell(std::nullopt);
    if (m_hasRecoveryCopy) {
        // Cleared at once, so a second discard queues no second removal and runs `done` directly.
        m_hasRecoveryCopy = false;
        m_stores.recovery->remove(m_id, std::move(done));
    } else if (done) {
        done();
    }
}
