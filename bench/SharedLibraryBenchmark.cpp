// The shared-with-you library over the reference service on loopback, for a writer with whom 200 scripts
// are shared, each key wrapped to them and each title sealed. Budgets: a cold library (nothing opened yet)
// lists the rows and opens every title in under 1 s of wall-clock time, with the work off the main thread
// (key unwraps and title opens) under 150 ms of CPU; the next pass, whose rows did not change, opens
// nothing again, and its main-thread work stays under 5 ms of CPU. The first pass of the process, which also
// makes the title thread's network stack, is reported apart.
#include "BenchStatistics.h"
#include "BenchmarkMain.h"

#include "shared_library/ServiceWorld.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int scriptCount = 200;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Ada shares 200 scripts with Ben and wraps each key to him.
struct TwoHundred {
    ServiceWorld world;
    std::unique_ptr<Writer> ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    std::unique_ptr<Writer> ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));

    TwoHundred()
    {
        for (int i = 0; i < scriptCount; ++i) {
            const QString id =
                QStringLiteral("quirewell-%1-4e5f-4a6b-8c7d-9e0f1a2b3c4d").arg(i, 8, 16, QLatin1Char('0'));
            world.share(*ada, id, {QStringLiteral("Script %1").arg(i), 110, 21000});
            world.invite(*ada, id, *ben);
        }
        // One listing claims every invite; then each key is wrapped to Ben.
        QCoro::waitFor(world.api->sharedLibraryWithRemovals(ben->account.token));
        for (int i = 0; i < scriptCount; ++i) {
            const QString id =
                QStringLiteral("quirewell-%1-4e5f-4a6b-8c7d-9e0f1a2b3c4d").arg(i, 8, 16, QLatin1Char('0'));
            const NativeWrapUpload wrap{ben->userId(), ben->keyId(), world.box(id, *ada, *ben)};
            if (!QCoro::waitFor(world.api->putWraps(id, 1, {wrap}, ada->account.token)))
                qFatal("a key could not be wrapped");
        }
    }

    static int opened(const NativeSharedLibrary& library)
    {
        int count = 0;
        for (const NativeSharedLibraryEntry& entry : library.entries())
            count += entry.state == NativeOpenedShared::Kind::opened;
        return count;
    }
};

TwoHundred& shared200()
{
    static auto* made = new TwoHundred;
    return *made;
}

void report(benchmark::State& state, const char* name, const QList<double>& samples)
{
    state.counters[std::string(name) + "_median_ms"] = QwBench::percentile(samples, 0.5);
    state.counters[std::string(name) + "_max_ms"] = QwBench::percentile(samples, 1.0);
}

void coldTitles(benchmark::State& state)
{
    TwoHundred& scripts = shared200();
    // The process's first pass also makes the network stack of the title thread and the key directory's
    // file: it is reported apart, and the timed passes are each a new library over them.
    {
        NativeSharedLibrary first(scripts.world.dependencies(*scripts.ben));
        QElapsedTimer timer;
        const double processBefore = processCpuMs();
        const double mainBefore = threadCpuMs();
        timer.start();
        QCoro::waitFor(first.refreshNow());
        state.counters["first_ever_wall_ms"] = double(timer.nsecsElapsed()) / 1e6;
        const double main = threadCpuMs() - mainBefore;
        state.counters["first_ever_cpu_off_main_ms"] = processCpuMs() - processBefore - main;
        QCoro::waitFor(first.signedOut());
    }
    QList<double> wall;
    QList<double> offMain;
    QList<double> onMain;
    for (auto _ : state) {
        NativeSharedLibrary library(scripts.world.dependencies(*scripts.ben));
        QElapsedTimer timer;
        const double processBefore = processCpuMs();
        const double mainBefore = threadCpuMs();
        timer.start();
        QCoro::waitFor(library.refreshNow());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double main = threadCpuMs() - mainBefore;
        const double all = processCpuMs() - processBefore;
        if (TwoHundred::opened(library) != scriptCount)
            qFatal("not every title opened");
        state.SetIterationTime(ms / 1e3);
        wall.append(ms);
        onMain.append(main);
        offMain.append(all - main);
        QCoro::waitFor(library.signedOut());
    }
    report(state, "wall", wall);
    report(state, "cpu_off_main", offMain);
    report(state, "cpu_main", onMain);
}
BENCHMARK(coldTitles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void unchangedPass(benchmark::State& state)
{
    TwoHundred& scripts = shared200();
    NativeSharedLibrary library(scripts.world.dependencies(*scripts.ben));
    QCoro::waitFor(library.refreshNow());
    QList<double> onMain;
    QList<double> wall;
    for (auto _ : state) {
        const int directoriesBefore = library.keptCount();
        QElapsedTimer timer;
        const double mainBefore = threadCpuMs();
        timer.start();
        QCoro::waitFor(library.refreshNow());
        const double main = threadCpuMs() - mainBefore;
        wall.append(double(timer.nsecsElapsed()) / 1e6);
        if (library.keptCount() != directoriesBefore || TwoHundred::opened(library) != scriptCount)
            qFatal("the unchanged pass opened something again");
        state.SetIterationTime(main / 1e3);
        onMain.append(main);
    }
    report(state, "cpu_main", onMain);
    report(state, "wall", wall);
    QCoro::waitFor(library.signedOut());
}
BENCHMARK(unchangedPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The service calls of one pass alone (the listing and the notices, read on the main thread), for scale.
void passCallsAlone(benchmark::State& state)
{
    TwoHundred& scripts = shared200();
    QList<double> onMain;
    for (auto _ : state) {
        const double mainBefore = threadCpuMs();
        QCoro::waitFor(scripts.world.api->sharedLibraryWithRemovals(scripts.ben->account.token));
        QCoro::waitFor(scripts.world.api->notices(scripts.ben->account.token));
        const double main = threadCpuMs() - mainBefore;
        state.SetIterationTime(main / 1e3);
        onMain.append(main);
    }
    report(state, "cpu_main", onMain);
}
BENCHMARK(passCallsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
