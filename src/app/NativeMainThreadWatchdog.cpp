/*
 * Measures how long the main thread leaves a posted check unanswered, and reports when a stall
 * begins and ends and which operation to blame. A tick on the scheduler posts the check and comes
 * back after each interval; once the check has waited for the threshold a stall opens, and the
 * late answer closes it. Tags around main-thread work keep the stack of running operations that
 * the blame is read from. This state sits in one Core behind one lock, which callbacks reach
 * through weak pointers. Ticks run between start() and stop(), while tags are recorded at any
 * time.
 */
#include "app/NativeMainThreadWatchdog.h"

#include "app/NativeCrashReportClient.h"
#include "app/NativeCrashReporting.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"
#include "platform/NativeSystemClock.h"
#include "platform/NativeSystemConditions.h"
#include "reporting/crash/NativeCrashEvent.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QList>
#include <QMutex>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace {

// Readings are unsigned nanoseconds, so a pair in the wrong order gives 0 instead of wrapping to a
// huge number: 5 s to 7.5 s is 2.5, 7 s to 5 s is 0.
double secondsBetween(quint64 from, quint64 to)
{
    return to > from ? double(to - from) / 1e9 : 0.0;
}

NativeMainThreadWatchdog::AppState appStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return NativeMainThreadWatchdog::AppState::active;
    case Qt::ApplicationInactive:
        return NativeMainThreadWatchdog::AppState::inactive;
    // Hidden and suspended both count as hidden.
    default:
        return NativeMainThreadWatchdog::AppState::hidden;
    }
}

QString rawValue(NativeMainThreadWatchdog::AppState state)
{
    switch (state) {
    case NativeMainThreadWatchdog::AppState::active:
        return QStringLiteral("active");
    case NativeMainThreadWatchdog::AppState::inactive:
        return QStringLiteral("inactive");
    case NativeMainThreadWatchdog::AppState::hidden:
        return QStringLiteral("hidden");
    }
    return {};
}

QString rawValue(NativeMainThreadWatchdog::MemoryPressure pressure)
{
    switch (pressure) {
    case NativeMainThreadWatchdog::MemoryPressure::normal:
        return QStringLiteral("normal");
    case NativeMainThreadWatchdog::MemoryPressure::warning:
        return QStringLiteral("warning");
    case NativeMainThreadWatchdog::MemoryPressure::critical:
        return QStringLiteral("critical");
    }
    return {};
}

NativeMainThreadWatchdog::MemoryPressure pressureOf(NativeMemoryPressureLevel level)
{
    switch (level) {
    case NativeMemoryPressureLevel::normal:
        return NativeMainThreadWatchdog::MemoryPressure::normal;
    case NativeMemoryPressureLevel::warning:
        return NativeMainThreadWatchdog::MemoryPressure::warning;
    case NativeMemoryPressureLevel::critical:
        return NativeMainThreadWatchdog::MemoryPressure::critical;
    }
    return NativeMainThreadWatchdog::MemoryPressure::normal;
}

// The shared watchdog's clock thread, made only when the watchdog first schedules a check, so that
// tagging work alone starts no thread.
class LazySystemClock final : public NativeSharedClock {
public:
    std::shared_ptr<NativeScheduled> after(double seconds, Action action) override
    {
        return clock().after(seconds, std::move(action));
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

private:
    NativeSystemClock& clock()
    {
        // The starting thread, the checking thread and the main thread may all schedule, and must
        // end up with one clock between them.
        std::call_once(m_once, [this] { m_clock = std::make_unique<NativeSystemClock>(); });
        return *m_clock;
    }

    std::once_flag m_once;
    std::unique_ptr<NativeSystemClock> m_clock;
};

} // namespace

// Held by a shared pointer so that a timer, a posted answer or a signal that comes late finds it
// gone, instead of touching a destroyed watchdog. The scheduler is only referenced and must
// outlive it.
struct NativeMainThreadWatchdog::Core : std::enable_shared_from_this<Core> {
    Core(NativeSharedClock& scheduler, Clock clock, Report report, double threshold, double interval,
         SystemSourcesLookup sources)
        : scheduler(scheduler)
        , clock(std::move(clock))
        , report(std::move(report))
        , threshold(threshold)
        , interval(interval)
        , sources(std::move(sources))
    {}

    void schedule(quint64 chain);
    void tick(quint64 chain);
    void answer();

    NativeSharedClock& scheduler;
    const Clock clock;
    const Report report;
    const double threshold;
    const double interval;
    const SystemSourcesLookup sources;

    mutable QMutex lock; // guards everything below
    // A stack: the innermost operation is last.
    QList<NativeMainOperation> running;
    // The operation whose tag ended last, with the time it ended.
    std::optional<std::pair<NativeMainOperation, quint64>> lastEnded;
    quint64 lastAnsweredAt = 0;
    // Set while a check waits for its answer; at most one waits at a time.
    std::optional<quint64> pingSentAt;
    // The open stall, its duration as of the latest tick; it moves to lastStall when the answer
    // comes.
    std::optional<Stall> stall;
    std::optional<Stall> lastStall;
    std::optional<Stall> longest;
    AppState appState = AppState::active;
    std::optional<quint64> lastWake;
    MemoryPressure memoryPressure = MemoryPressure::normal;
    bool isRunning = false;
    // Each start begins a new chain of checks; a check of an older chain ends its chain.
    quint64 chain = 0;
    // The next tick, kept so that stop() can cancel it.
    std::shared_ptr<NativeScheduled> timer;
    QList<QMetaObject::Connection> observers;
    SystemSources following; // the sources started by the last start, until its stop
};

// The timer is made before the lock is taken, so a stop or a restart may slip in between. The
// chain number shows that, and the timer is cancelled rather than left to run a second chain
// beside the new one.
void NativeMainThreadWatchdog::Core::schedule(quint64 forChain)
{
    auto next = scheduler.after(interval, [weak = weak_from_this(), forChain] {
        if (const auto core = weak.lock())
            core->tick(forChain);
    });
    QMutexLocker locker(&lock);
    if (isRunning && chain == forChain)
        timer = std::move(next);
    else
        next->cancel();
}

// With no check waiting, a tick sends one; otherwise it measures the wait. A stall is therefore
// noticed at the first tick past the threshold: with a threshold of 2 s and ticks every 0.5 s, a
// check sent at 10.0 opens a stall at about 12.0, not before.
void NativeMainThreadWatchdog::Core::tick(quint64 forChain)
{
    const quint64 now = clock();
    bool sendCheck = false;
    std::optional<Event> event;
    {
        QMutexLocker locker(&lock);
        if (!isRunning || chain != forChain)
            return;
        if (!pingSentAt) {
            pingSentAt = now;
            sendCheck = true;
        } else {
            const double elapsed = secondsBetween(*pingSentAt, now);
            if (!stall) {
                if (elapsed >= threshold) {
                    // Running work is blamed first, the innermost operation before those around
                    // it. Otherwise the last finished one is blamed, if it ended no earlier than
                    // the last answer: with an answer at 100, work that ended at 101 may have held
                    // the thread, but work that ended at 99 was already over when the thread
                    // answered. Failing both, the stall has no operation.
                    std::optional<NativeMainOperation> blamed;
                    if (!running.isEmpty())
                        blamed = running.last();
                    else if (lastEnded && lastEnded->second >= lastAnsweredAt)
                        blamed = lastEnded->first;
                    stall = Stall{blamed, !running.isEmpty(), elapsed, *pingSentAt, std::nullopt};
                    event = Event{Event::Phase::began, *stall};
                }
            } else {
                // A stall blamed on finished work, or on none, passes to an operation found
                // running at a later tick. Once running work is blamed the blame stays, even if
                // other work follows during the same stall.
                if (!stall->stillRunning && !running.isEmpty()) {
                    stall->operation = running.last();
                    stall->stillRunning = true;
                }
                stall->duration = elapsed;
            }
        }
    }
    // Outside the locked block because schedule() takes the same lock, which is not recursive. The
    // report also runs without it, so a slow one does not hold up tags on the main thread.
    schedule(forChain);
    if (sendCheck) {
        // The answer runs when the main thread's event loop gets to it, and that delay is what is
        // measured.
        MainThread::post([weak = weak_from_this()] {
            if (const auto core = weak.lock())
                core->answer();
        });
    }
    if (event)
        report(*event);
}

// Runs on the main thread and closes the waiting check, and the stall if one was opened. The next
// tick then sends a new check.
void NativeMainThreadWatchdog::Core::answer()
{
    const quint64 now = clock();
    std::optional<Event> event;
    {
        QMutexLocker locker(&lock);
        // start() and stop() clear the check, so an answer that arrives after them with no newer
        // check waiting is dropped.
        if (!pingSentAt)
            return;
        const quint64 sentAt = *pingSentAt;
        pingSentAt.reset();
        lastAnsweredAt = now;
        if (stall) {
            Stall ended = *stall;
            // The whole wait replaces the figure of the last tick: a check sent at 10.0, last
            // measured at 12.5 and answered at 12.8, lasted 2.8 s.
            ended.duration = secondsBetween(sentAt, now);
            ended.endedAt = now;
            stall.reset();
            lastStall = ended;
            if ((!longest && ended.duration > 0) || (longest && ended.duration > longest->duration))
                longest = ended;
            event = Event{Event::Phase::ended, ended};
        }
    }
    if (event) {
        // Reported on the checking thread, never here on the main thread.
        scheduler.after(0, [weak = weak_from_this(), event = *event] {
            if (const auto core = weak.lock())
                core->report(event);
        });
    }
}

NativeMainThreadWatchdog& NativeMainThreadWatchdog::shared()
{
    static NativeMainThreadWatchdog* const instance = [] {
        auto* scheduler = new LazySystemClock; // lives until the process ends, like the watchdog
        // A steady clock, so setting the system time neither makes up a stall nor hides one.
        const Clock monotonic = [] {
            return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
        // The client is looked up at each event, since it may be set after the watchdog is made.
        // Looking it up here once would also re-enter this initializer, because
        // NativeCrashReporting::shared() itself asks for the shared watchdog.
        const Report toCrashReports = [](const Event& event) {
            if (NativeCrashReportClient* client = NativeCrashReporting::shared().client())
                breadcrumb(event, *client);
        };
        const SystemSourcesLookup system = [] {
            return SystemSources{NativeSystemConditions::memoryPressure(), NativeSystemConditions::wake()};
        };
        return new NativeMainThreadWatchdog(*scheduler, monotonic, toCrashReports, defaultThreshold, defaultInterval,
                                            system);
    }();
    return *instance;
}

NativeMainThreadWatchdog::NativeMainThreadWatchdog(NativeSharedClock& scheduler, Clock clock, Report report,
                                                   double threshold, double interval, SystemSourcesLookup sources)
    : m_core(
        std::make_shared<Core>(scheduler, std::move(clock), std::move(report), threshold, interval, std::move(sources)))
{}

NativeMainThreadWatchdog::~NativeMainThreadWatchdog()
{
    stop();
}

// Finds the operation by its text; text that matches none still gets its work done, without a tag.
// The return keeps matched work from running twice.
void NativeMainThreadWatchdog::during(QLatin1StringView operation, const std::function<void()>& work)
{
    for (const NativeMainOperation known : allMainOperations) {
        if (rawValue(known) == operation) {
            during(known, work);
            return;
        }
    }
    work();
}

// A second start while running changes nothing. After a stop, the raised chain number shuts out
// leftover ticks: one made for chain 1 finds chain 2 and ends.
void NativeMainThreadWatchdog::start()
{
    quint64 chain;
    {
        QMutexLocker locker(&m_core->lock);
        if (m_core->isRunning)
            return;
        m_core->isRunning = true;
        m_core->pingSentAt.reset();
        chain = ++m_core->chain;
    }
    // Without a GUI application there is no state to follow, and the last known one stands.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto connection = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                                 [weak = std::weak_ptr<Core>(m_core)](Qt::ApplicationState state) {
                                                     if (const auto core = weak.lock()) {
                                                         QMutexLocker locker(&core->lock);
                                                         core->appState = appStateOf(state);
                                                     }
                                                 });
        // The current state is read only on the main thread; a start from another thread keeps the
        // old value until the next change is signalled.
        const std::optional<AppState> now =
            MainThread::isCurrent() ? std::optional(appStateOf(QGuiApplication::applicationState())) : std::nullopt;
        QMutexLocker locker(&m_core->lock);
        m_core->observers.append(connection);
        if (now)
            m_core->appState = *now;
    }
    followSystem();
    m_core->schedule(chain);
}

// Must be called without the lock. Started off the main thread, the watchdog still checks for
// stalls but follows no system source, and the memory and wake values stay as they were. Either
// source may be null.
void NativeMainThreadWatchdog::followSystem()
{
    // The sources watch from the main thread's event loop.
    if (!MainThread::isCurrent())
        return;
    SystemSources sources = m_core->sources ? m_core->sources() : SystemSources{};
    QList<QMetaObject::Connection> connections;
    const std::weak_ptr<Core> weak(m_core);
    if (sources.memoryPressure) {
        connections.append(QObject::connect(sources.memoryPressure.get(), &NativeMemoryPressureSource::levelChanged,
                                            [weak](NativeMemoryPressureLevel level) {
                                                if (const auto core = weak.lock()) {
                                                    QMutexLocker locker(&core->lock);
                                                    core->memoryPressure = pressureOf(level);
                                                }
                                            }));
    }
    if (sources.wake) {
        connections.append(QObject::connect(sources.wake.get(), &NativeSystemWakeSource::woke, [weak] {
            if (const auto core = weak.lock()) {
                const quint64 now = core->clock();
                QMutexLocker locker(&core->lock);
                core->lastWake = now;
            }
        }));
    }
    {
        // The lock is released before the sources start, because a level signalled from within
        // start() is handled at once and takes the lock itself. The resets come first for a
        // similar reason: later they would wipe out that level.
        QMutexLocker locker(&m_core->lock);
        m_core->observers.append(connections);
        m_core->following = sources;
        // What sources followed before told of a system this watchdog no longer hears from: a source reads
        // normal until it signals a change, and has heard of no wake yet.
        if (sources.memoryPressure)
            m_core->memoryPressure = MemoryPressure::normal;
        if (sources.wake)
            m_core->lastWake.reset();
    }
    // Started once connected, so that a level the source reads at once is not missed.
    if (sources.memoryPressure)
        sources.memoryPressure->start();
    if (sources.wake)
        sources.wake->start();
}

// Takes the state out under the lock and works on it afterwards, so a second stop finds nothing
// left to do. An open stall is dropped without an end event, while the last ended stall and the
// running tags are kept.
void NativeMainThreadWatchdog::stop()
{
    QList<QMetaObject::Connection> observers;
    std::shared_ptr<NativeScheduled> timer;
    SystemSources following;
    {
        QMutexLocker locker(&m_core->lock);
        m_core->isRunning = false;
        m_core->pingSentAt.reset();
        m_core->stall.reset();
        observers.swap(m_core->observers);
        timer.swap(m_core->timer);
        std::swap(following, m_core->following);
    }
    for (const auto& connection : observers)
        QObject::disconnect(connection);
    if (timer)
        timer->cancel();
    // The sources live on the main thread, which also stops them.
    const auto stopSources = [following] {
        if (following.memoryPressure)
            following.memoryPressure->stop();
        if (following.wake)
            following.wake->stop();
    };
    // When the stop is posted, the function's own copy of the pointers keeps the sources alive
    // until it has run.
    if (MainThread::isCurrent())
        stopSources();
    else if (following.memoryPressure || following.wake)
        MainThread::post(stopSources);
}

QList<NativeMainOperation> NativeMainThreadWatchdog::runningOperations() const
{
    QMutexLocker locker(&m_core->lock);
    return m_core->running;
}

bool NativeMainThreadWatchdog::isRunning() const
{
    QMutexLocker locker(&m_core->lock);
    return m_core->isRunning;
}

// An open stall counts whatever its age; an ended one counts up to and including the limit. For 5
// s, a stall that ended at 100 is given at 104 but not at 106. One that ends just after the clock
// was read has an age of 0 and counts.
std::optional<NativeMainThreadWatchdog::Stall> NativeMainThreadWatchdog::recentStall(double seconds) const
{
    const quint64 now = m_core->clock();
    QMutexLocker locker(&m_core->lock);
    if (m_core->stall)
        return m_core->stall;
    const auto& last = m_core->lastStall;
    if (last && last->endedAt && secondsBetween(*last->endedAt, now) <= seconds)
        return last;
    return std::nullopt;
}

// Each tag is present in every result, with "none" or "no_wake" where there is nothing to tell. A
// stall without an operation reads the same as no stall.
QMap<QString, QString> NativeMainThreadWatchdog::hangTags() const
{
    const quint64 now = m_core->clock();
    const auto recent = recentStall(5);
    const QString none = QStringLiteral("none");
    QMap<QString, QString> tags;
    const bool blamed = recent && recent->operation;
    tags.insert(QStringLiteral("hang_operation"), blamed ? rawValue(*recent->operation) : none);
    tags.insert(QStringLiteral("hang_operation_state"),
                blamed ? (recent->stillRunning ? QStringLiteral("running") : QStringLiteral("finished")) : none);

    // Taken only now, since recentStall() locks for itself.
    QMutexLocker locker(&m_core->lock);
    tags.insert(QStringLiteral("app_state"), rawValue(m_core->appState));
    tags.insert(QStringLiteral("memory_pressure"), rawValue(m_core->memoryPressure));
    QString sinceWake = QStringLiteral("no_wake");
    if (m_core->lastWake) {
        const double age = secondsBetween(*m_core->lastWake, now);
        // Each bound belongs to the next group: an age of exactly 10 s is "under_1m", and 75 s is
        // "under_10m".
        sinceWake = age < 10 ? QStringLiteral("under_10s")
            : age < 60       ? QStringLiteral("under_1m")
            : age < 600      ? QStringLiteral("under_10m")
                             : QStringLiteral("over_10m");
    }
    tags.insert(QStringLiteral("since_wake"), sinceWake);
    return tags;
}

// While the application's state is followed, its next change overwrites this value.
void NativeMainThreadWatchdog::setAppState(AppState state)
{
    QMutexLocker locker(&m_core->lock);
    m_core->appState = state;
}

void NativeMainThreadWatchdog::setMemoryPressure(MemoryPressure pressure)
{
    QMutexLocker locker(&m_core->lock);
    m_core->memoryPressure = pressure;
}

// A later start that follows a wake source forgets this wake.
void NativeMainThreadWatchdog::noteSystemWake()
{
    const quint64 now = m_core->clock();
    QMutexLocker locker(&m_core->lock);
    m_core->lastWake = now;
}

// Drops the event when the client is not running. A begin event carries the wait so far, an end
// event the full length, both rounded down by bucket().
void NativeMainThreadWatchdog::breadcrumb(const Event& event, NativeCrashReportClient& client)
{
    if (!client.isRunning())
        return;
    const bool began = event.phase == Event::Phase::began;
    NativeBreadcrumb crumb;
    crumb.level = began ? NativeBreadcrumb::Level::warning : NativeBreadcrumb::Level::info;
    crumb.category = QStringLiteral("app.stall");
    crumb.type = QStringLiteral("info");
    crumb.data = {
        {QStringLiteral("phase"), Vocabulary::text(began ? NativeStallPhase::Began : NativeStallPhase::Ended)},
        {QStringLiteral("operation"),
         event.stall.operation ? rawValue(*event.stall.operation) : QStringLiteral("none")},
        {QStringLiteral("running"), event.stall.stillRunning},
        {QStringLiteral("ms"), bucket(event.stall.duration)},
    };
    client.addBreadcrumb(crumb);
}

// Milliseconds rounded down to a step that grows with the length: 0.87 s gives 800, 2.74 s gives
// 2500, 12.3 s gives 10000, and anything under 100 ms gives 0.
qint64 NativeMainThreadWatchdog::bucket(double seconds)
{
    const double ms = seconds * 1000;
    // Written as a negation so that NaN also gives 0.
    if (!(ms > 0))
        return 0;
    // Converting a double beyond the integer's range is undefined, so it is capped first.
    const qint64 whole =
        ms >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(ms);
    const qint64 step = whole < 1000 ? 100 : whole < 10'000 ? 500 : 5000;
    return whole / step * step;
}

// Tags nest: a save tagged inside a document window's work is blamed while it runs, and the
// window's work again after it. The watchdog must outlive its tags.
NativeMainThreadWatchdog::Tag::Tag(NativeMainThreadWatchdog& watchdog, NativeMainOperation operation)
    : m_watchdog(watchdog)
    , m_operation(operation)
{
    QMutexLocker locker(&m_watchdog.m_core->lock);
    m_watchdog.m_core->running.append(operation);
}

// Removes the last entry without comparing it, so tags must end in the reverse order of their
// making, as scoped objects do. The end time lets a later tick blame work that finished before the
// stall was noticed.
NativeMainThreadWatchdog::Tag::~Tag()
{
    const quint64 now = m_watchdog.m_core->clock();
    QMutexLocker locker(&m_watchdog.m_core->lock);
    if (!m_watchdog.m_core->running.isEmpty())
        m_watchdog.m_core->running.removeLast();
    m_watchdog.m_core->lastEnded = std::pair(m_operation, now);
}
