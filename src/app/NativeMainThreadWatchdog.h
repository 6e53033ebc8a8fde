#pragma once

#include "app/NativeMainOperation.h"
#include "document/ScreenplayDocumentServices.h"
#include "platform/MainThread.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class NativeCrashReportClient;
class NativeMemoryPressureSource;
class NativeSharedClock;
class NativeSystemWakeSource;

// Notices when the main thread stops answering for half a second or more (a stall), blames the
// main-thread operation that was running, and reports the stall's beginning and end.
//
// While started, a check runs every quarter second on the scheduler's thread: it posts an answer to
// the main thread and, at later checks, looks how long that answer has been outstanding. At most one
// answer is outstanding at a time. Main-thread work that may block is tagged with during(); the
// innermost running tag takes the blame, or the last finished one when nothing runs and it finished
// after the main thread last answered.
//
// Reports run on the scheduler's thread, never on the main thread. The scheduler and the report
// function must outlive the watchdog. Everything else is safe from any thread.
//
// Open documents tag their work through the document's watch interface, by the operation's text.
//
// While started it also follows the application's state, the system's memory pressure and its wakes from
// sleep, which the hang tags report.
class NativeMainThreadWatchdog final : public MainOperationWatch {
public:
    enum class AppState {
        active,
        inactive,
        hidden
    };
    enum class MemoryPressure {
        normal,
        warning,
        critical
    };

    struct Stall {
        std::optional<NativeMainOperation> operation;
        bool stillRunning = false; // the blamed operation was running at detection, or started during the stall
        double duration = 0;       // seconds since the unanswered check was sent
        quint64 startedAt = 0;     // clock nanoseconds when that check was sent
        std::optional<quint64> endedAt;

        friend bool operator==(const Stall&, const Stall&) = default;
    };

    struct Event {
        enum class Phase {
            began,
            ended
        };
        Phase phase;
        Stall stall;

        friend bool operator==(const Event&, const Event&) = default;
    };

    using Report = std::function<void(const Event&)>;
    // Monotonic nanoseconds.
    using Clock = std::function<quint64()>;

    // What tells the watchdog of memory pressure and of wakes from sleep; either may be none.
    struct SystemSources {
        std::shared_ptr<NativeMemoryPressureSource> memoryPressure;
        std::shared_ptr<NativeSystemWakeSource> wake;
    };
    // Asked at each start, on the main thread.
    using SystemSourcesLookup = std::function<SystemSources()>;

    static constexpr double defaultThreshold = 0.5;
    static constexpr double defaultInterval = 0.25;

    // The application's watchdog: checks on a clock thread of its own, reads the monotonic clock,
    // follows the system's sources (NativeSystemConditions) and reports to the crash-report client of
    // NativeCrashReporting::shared(). Made on first use and kept until the process ends, like the crash-report
    // client it feeds (QuirewellCrashReports::shared()), so a hang while the application is taken down is
    // reported too.
    static NativeMainThreadWatchdog& shared();

    NativeMainThreadWatchdog(NativeSharedClock& scheduler, Clock clock, Report report,
                             double threshold = defaultThreshold, double interval = defaultInterval,
                             SystemSourcesLookup sources = {});
    ~NativeMainThreadWatchdog() override;

    NativeMainThreadWatchdog(const NativeMainThreadWatchdog&) = delete;
    NativeMainThreadWatchdog& operator=(const NativeMainThreadWatchdog&) = delete;

    // Starts checking and following the system's sources (call on the main thread, so the application
    // state is read at once); a second call while started does nothing.
    void start();
    // Stops checking and following the sources; a check outstanding and a stall in progress are
    // dropped without an end report.
    void stop();
    bool isRunning() const;

    // Runs `work` and returns its result. On the main thread the work is tagged with `operation`
    // while it runs; elsewhere it runs untagged.
    template<typename F> decltype(auto) during(NativeMainOperation operation, F&& work)
    {
        if (!MainThread::isCurrent())
            return std::forward<F>(work)();
        const Tag tag(*this, operation);
        return std::forward<F>(work)();
    }
    // The same, with the operation named by its text ("document_open"); a text that names no
    // operation runs the work untagged.
    void during(QLatin1StringView operation, const std::function<void()>& work) override;

    // The operations running on the main thread now, innermost last.
    QList<NativeMainOperation> runningOperations() const;

    // The stall in progress; else the last one if it ended at most `seconds` ago; else nothing.
    std::optional<Stall> recentStall(double seconds) const;
    // "hang_operation", "hang_operation_state", "app_state", "memory_pressure" and "since_wake",
    // for crash reports.
    QMap<QString, QString> hangTags() const;

    // The system's state, from whatever source tells it.
    void setAppState(AppState state);
    void setMemoryPressure(MemoryPressure pressure);
    void noteSystemWake();

    // The default report: one breadcrumb to `client` when it is running.
    static void breadcrumb(const Event& event, NativeCrashReportClient& client);
    // Whole milliseconds, coarsened: to 100 ms below 1 s, to 500 ms below 10 s, to 5 s above.
    static qint64 bucket(double seconds);

private:
    struct Core;

    // Connects to the sources of the lookup and starts them; stop() ends both.
    void followSystem();

    class Tag {
    public:
        Tag(NativeMainThreadWatchdog& watchdog, NativeMainOperation operation);
        ~Tag();
        Tag(const Tag&) = delete;
        Tag& operator=(const Tag&) = delete;

    private:
        NativeMainThreadWatchdog& m_watchdog;
        NativeMainOperation m_operation;
    };

    std::shared_ptr<Core> m_core;
};
