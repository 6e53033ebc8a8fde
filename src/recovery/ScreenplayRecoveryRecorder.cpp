#include "recovery/ScreenplayRecoveryRecorder.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"

#include <algorithm>

ScreenplayRecoveryRecorder::ScreenplayRecoveryRecorder(ScreenplayStores stores, SnapshotProvider snapshot,
                                                       std::shared_ptr<NativeSharedClock> clock, const QUuid& id,
                                                       double quiet, double longest)
    : m_id(id)
    , m_quietDelay(quiet)
    , m_longestDelay(longest)
    , m_stores(std::move(stores))
    , m_snapshot(std::move(snapshot))
    , m_clock(std::move(clock))
    , m_self(std::make_shared<ScreenplayRecoveryRecorder*>(this))
{
}

ScreenplayRecoveryRecorder::~ScreenplayRecoveryRecorder()
{
    cancelTimer();
}

void ScreenplayRecoveryRecorder::documentChanged(const QDateTime& at)
{
    const QDateTime first = m_firstUnrecordedChange.value_or(at);
    m_firstUnrecordedChange = first;
    const QDateTime fireAt =
        std::min(at.addMSecs(qint64(m_quietDelay * 1000)), first.addMSecs(qint64(m_longestDelay * 1000)));

    cancelTimer();
    const quint64 generation = ++m_generation;
    const double delay = double(m_clock->now().msecsTo(fireAt)) / 1000.0;
    m_timer = m_clock->after(std::max(0.0, delay), [weak = std::weak_ptr(m_self), generation] {
        auto fire = [weak, generation] {
            if (const auto self = weak.lock())
                (*self)->timerFired(generation);
        };
        if (MainThread::isCurrent())
            fire();
        else
            MainThread::post(std::move(fire));
    });
}

void ScreenplayRecoveryRecorder::timerFired(quint64 generation)
{
    // A timer cancelled or replaced after its action had already left the clock's thread.
    if (generation != m_generation || !m_timer)
        return;
    recordNow();
}

void ScreenplayRecoveryRecorder::recordNow(std::function<void()> done)
{
    cancelTimer();
    m_firstUnrecordedChange.reset();

    const std::optional<Snapshot> snapshot = m_snapshot ? m_snapshot() : std::nullopt;
    if (!snapshot) {
        discard(std::move(done));
        return;
    }

    // Counted as written once queued: a failed write is logged by the store, and the next discard still
    // tries to remove whatever is there.
    m_hasRecoveryCopy = true;
    const QDateTime now = m_clock->now();
    m_stores.recovery->save(snapshot->model, m_id, snapshot->title, snapshot->filePath, now, std::move(done),
                            snapshot->sealed);
    m_stores.versions->record(snapshot->model, ScreenplayVersion::Kind::WhileWriting, snapshot->title,
                              snapshot->filePath, now, whileWritingInterval, {}, snapshot->sealed);
}

void ScreenplayRecoveryRecorder::discard(std::function<void()> done)
{
    cancelTimer();
    m_firstUnrecordedChange.reset();
    if (m_hasRecoveryCopy) {
        m_hasRecoveryCopy = false;
        m_stores.recovery->remove(m_id, std::move(done));
    } else if (done) {
        done();
    }
}

void ScreenplayRecoveryRecorder::cancelTimer()
{
    ++m_generation;
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
}
