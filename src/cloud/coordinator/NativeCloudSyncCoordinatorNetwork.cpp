// Following the network, the live channel and a timed check of the frontmost script, and retrying.

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/coordinator/NativeNetworkPathSource.h"
#include "cloud/coordinator/CloudSharedEngines.h"
#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeRevisionSignal.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "platform/Async.h"
#include "platform/MainThread.h"
#include "platform/NativeAnalytics.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `action` on the main thread `seconds` from now, unless cancelled or the coordinator is gone.
std::shared_ptr<NativeScheduled> later(NativeSharedClock& clock, double seconds,
                                       QPointer<NativeCloudSyncCoordinator> self,
                                       std::function<void(NativeCloudSyncCoordinator&)> action)
{
    // The coordinator is tested when the action runs, not when the timer is set, so one destroyed
    // in between turns the action into nothing.
    auto fire = [self, action = std::move(action)] {
        if (self)
            action(*self);
    };
    // The clock's callback only passes the work on to the main thread, where the coordinator's
    // members are used.
    return clock.after(seconds, [fire] { MainThread::run(fire); });
}

// The engine is held by value, so it lives until the check ends even if its sync object is
// forgotten meanwhile. An empty `atLeast` names no particular revision.
QCoro::Task<void> checkForChanges(std::shared_ptr<NativeCloudSyncEngine> engine, std::optional<qint64> atLeast)
{
    co_await engine->checkForChanges(atLeast);
}

// After a (re)connection: what waits goes up first, then the check. A check made while a pass runs is
// dropped by the engine, so the order matters.
QCoro::Task<void> passThenCheck(std::shared_ptr<NativeCloudSyncEngine> engine)
{
    co_await engine->sync();
    co_await engine->checkForChanges(std::nullopt);
}

QCoro::Task<void> reportOfflineQueue(std::shared_ptr<NativeCloudScriptStore> store, NativeAnalytics* analytics)
{
    // The store is read in the background and held by the lambda, so a change of account during
    // the count cannot take it away.
    auto count = [store] { return store->allQueued().size(); };
    auto counting = runInBackground(std::move(count));
    const qsizetype n = co_await counting;
    if (n > 0) {
        // The reported number is capped: a queue of cap + 5 is sent as the cap. An empty queue
        // sends nothing.
        const qint64 total = std::min<qint64>(n, NativeCloudSyncCoordinator::offlineQueueReportCap);
        analytics->capture(u"sync_offline_queue_depth"_s, {{u"total"_s, NativeAnalyticsValue::count(total)}});
    }
}

} // namespace

void NativeCloudSyncCoordinator::start()
{
    if (m_started)
        return;
    // Set before the rest because wantsLiveUpdates answers false until it is. It also makes a
    // second call return, so the network source and the timed check are started once.
    m_started = true;
    if (m_deps.network) {
        const QPointer<NativeCloudSyncCoordinator> self(this);
        m_deps.network->start([self](bool online) {
            if (self)
                self->connectionChanged(online);
        });
    }
    scheduleTimedCheck();
    replay();
}

void NativeCloudSyncCoordinator::connectionChanged(bool online)
{
    if (!online) {
        m_wasOffline = true;
        return;
    }
    // Only a change from offline to online goes further. Repeated online reports stop here and do
    // not set off another replay.
    if (!m_wasOffline)
        return;
    m_wasOffline = false;

    if (const auto current = account(); current && m_deps.analytics) {
        // Counted beside the replay; it touches no coordinator state.
        reportOfflineQueue(current->store, m_deps.analytics);
    }
    // Reset before the replay, so a save that fails during it waits the first delay again and not
    // the long one reached while offline.
    m_retryDelay = firstRetryDelay;
    replay();
    live().retrySoon();
    Q_EMIT networkReturned();
    [](QPointer<NativeCloudSyncCoordinator> self) -> QCoro::Task<void> {
        if (self)
            co_await self->retryWaitingFollows();
    }(QPointer(this));
}

// ---- Live channel

bool NativeCloudSyncCoordinator::wantsLiveUpdates() const
{
    // Without a start, a sign-in and a session token there is no live channel, whatever is open.
    if (!m_started || !m_deps.signedIn || !m_deps.signedIn() || !sessionToken())
        return false;
    // A library showing shared scripts needs news even when no cloud script is open.
    if (m_collaboration.enabled && m_libraryShowsShared)
        return true;
    for (ScreenplayDocument* document : documents()) {
        if (document->storage() == NativeScriptStorage::Cloud)
            return true;
    }
    return false;
}

// Starts or stops the channel only when its state differs from what is wanted, so it can be called
// after any change that might matter.
void NativeCloudSyncCoordinator::updateLive()
{
    NativeCloudLiveUpdates& channel = live();
    const bool wanted = wantsLiveUpdates();
    if (wanted && !channel.isRunning())
        channel.start();
    else if (!wanted && channel.isRunning())
        channel.stop();
}

NativeCloudLiveUpdates& NativeCloudSyncCoordinator::live()
{
    // Built on first use and kept. The callbacks hold guarded pointers, so one that arrives after
    // the coordinator is gone does nothing, and the token is asked for anew on each request.
    if (!m_live) {
        const QPointer<NativeCloudSyncCoordinator> self(this);
        m_live = std::make_unique<NativeCloudLiveUpdates>(
            *m_deps.liveSource, *m_deps.clock,
            [self]() -> std::optional<QString> { return self ? self->sessionToken() : std::nullopt; },
            [self] {
                if (self)
                    self->checkOpenScripts();
            },
            [self](const NativeRevisionSignal& signal) {
                if (self)
                    self->receive(signal);
            },
            [self] {
                if (self)
                    self->libraryChanged();
            });
    }
    return *m_live;
}

void NativeCloudSyncCoordinator::receive(const NativeRevisionSignal& signal)
{
    // A signal for a script without a sync object here is dropped.
    NativeCloudScriptSync* sync = cloudSyncOf(openDocument(signal.id));
    if (!sync)
        return;
    checkForChanges(sync->engine(), signal.revision);
}

// Each open cloud script gets its own pass and check. They are started without waiting, so a slow
// script does not hold up the next.
void NativeCloudSyncCoordinator::checkOpenScripts()
{
    for (ScreenplayDocument* document : documents()) {
        if (document->storage() != NativeScriptStorage::Cloud)
            continue;
        if (NativeCloudScriptSync* sync = cloudSyncOf(document))
            passThenCheck(sync->engine());
    }
}

void NativeCloudSyncCoordinator::checkFrontmostScript()
{
    if (!m_deps.presenter)
        return;
    ScreenplayDocument* document = m_deps.presenter->frontmostDocument();
    if (!document || document->storage() != NativeScriptStorage::Cloud)
        return;
    if (NativeCloudScriptSync* sync = cloudSyncOf(document))
        checkForChanges(sync->engine(), std::nullopt);
}

void NativeCloudSyncCoordinator::windowBecameKey()
{
    checkFrontmostScript();
}

void NativeCloudSyncCoordinator::applicationBecameActive()
{
    // Whatever may have been missed in the background is caught up here: the front script, the
    // waiting saves and the live channel.
    checkFrontmostScript();
    replay();
    updateLive();
    live().retrySoon();
}

// ---- Timed checks

void NativeCloudSyncCoordinator::scheduleTimedCheck()
{
    // Each timer fires once, so the next is set after the check. Keeping it in m_checkTask
    // replaces the one that has just fired.
    m_checkTask = later(*m_deps.clock, timedCheckPeriod, this, [](NativeCloudSyncCoordinator& self) {
        self.timedCheck();
        self.scheduleTimedCheck();
    });
}

void NativeCloudSyncCoordinator::timedCheck()
{
    const QDateTime now = m_deps.clock->now();
    updateLive();
    // While the channel is live, ticks are skipped until liveCheckInterval has passed. With an
    // interval of 300 s and a last check 120 s ago, 120000 is below 300000 and the tick ends here.
    // A skipped tick leaves m_lastTimedCheck alone, so the time counts from the last check that
    // passed this test.
    if (live().state() == NativeCloudLiveUpdates::State::live && m_lastTimedCheck
        && m_lastTimedCheck->msecsTo(now) < qint64(liveCheckInterval * 1000))
        return;
    m_lastTimedCheck = now;
    ++m_timedChecks;
    checkFrontmostScript();
}

// ---- Retries

// The wait grows with every retry scheduled and goes back to its first value only when the network
// returns: a save of one script does not shorten the wait of another that keeps failing.
void NativeCloudSyncCoordinator::scheduleRetry()
{
    refreshQueueDepth();
    // One retry serves all waiting scripts. Further failures while it is pending neither add a
    // timer nor lengthen the delay.
    if (m_retryTask)
        return;
    double delay = m_retryDelay;
    // The stored delay doubles for the next time while this retry uses the old value: from 5 s the
    // waits run 5, 10, 20 and on to longestRetryDelay.
    m_retryDelay = std::min(2 * delay, longestRetryDelay);
    if (m_retryNotBefore)
        delay = std::max(delay, double(m_deps.clock->now().msecsTo(*m_retryNotBefore)) / 1000);
    armRetry(delay);
}

void NativeCloudSyncCoordinator::waitAtLeast(double seconds)
{
    const QDateTime until = m_deps.clock->now().addMSecs(qint64(seconds * 1000));
    // The deadline only ever moves later, so a shorter request cannot undo a longer one. With no
    // retry pending it is kept for scheduleRetry.
    if (!m_retryNotBefore || *m_retryNotBefore < until)
        m_retryNotBefore = until;
    // A pending retry due before the deadline is replaced by one at the deadline; a later one
    // stays as it is.
    if (m_retryTask && m_retryAt && *m_retryAt < *m_retryNotBefore) {
        m_retryTask->cancel();
        armRetry(double(m_deps.clock->now().msecsTo(*m_retryNotBefore)) / 1000);
    }
}

void NativeCloudSyncCoordinator::armRetry(double seconds)
{
    // The due time is kept beside the task so waitAtLeast can compare it with a new deadline.
    m_retryAt = m_deps.clock->now().addMSecs(qint64(seconds * 1000));
    m_retryTask = later(*m_deps.clock, seconds, this, [](NativeCloudSyncCoordinator& self) {
        // Cleared before the replay: scheduleRetry returns while m_retryTask is set, so a save
        // failing again in this replay could otherwise not arrange the next try.
        self.m_retryTask.reset();
        self.m_retryAt.reset();
        Q_EMIT self.retryFired();
        self.replay();
    });
}

void NativeCloudSyncCoordinator::forgetIdleSyncs()
{
    // The loop walks a copy because entries are removed from m_syncs on the way.
    const auto snapshot = m_syncs;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const auto& sync = it.value();
        // A sync object is dropped only when it has no host, no waiting saves and no running pass;
        // one of these is enough to keep it.
        if (!sync->host() && sync->waitingSaves() == 0 && !sync->isPumping())
            m_syncs.remove(it.key());
    }
}

// ---- Library and collaboration news

void NativeCloudSyncCoordinator::libraryChanged()
{
    if (m_deps.refreshCloudLibrary)
        m_deps.refreshCloudLibrary();
    Q_EMIT sharedLibraryChanged();
    for (ScreenplayDocument* document : documents()) {
        if (!document->sharedWindow())
            continue;
        const auto session = m_deps.sharedEngines->session(*document);
        // Sessions that are closed or stopped are not told.
        if (session && !session->isClosed() && !session->stopped())
            session->libraryChanged();
    }
}

void NativeCloudSyncCoordinator::collaborationHeard(const NativeCollaborationStatus& status)
{
    // Read before the new status is stored, since the change from off to on is what matters below.
    const bool wasEnabled = m_collaboration.enabled;
    if (!(status == m_collaboration)) {
        m_collaboration = status;
        Q_EMIT collaborationChanged();
    }
    if (!wasEnabled && m_collaboration.enabled) {
        for (ScreenplayDocument* document : documents()) {
            if (!document->sharedWindow())
                continue;
            const auto session = m_deps.sharedEngines->session(*document);
            // Only sessions stopped because collaboration was off are restarted; those stopped for
            // another reason stay stopped.
            if (session && !session->isClosed() && session->stopped() == NativeSharedStop::collaborationOff)
                session->restartAfterCollaborationOff();
        }
    }
    // wantsLiveUpdates reads the new status, so this must come after it is stored.
    updateLive();
}
