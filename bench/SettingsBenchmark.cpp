// Usage events and crash reports on the calling thread: one capture (common properties, schema check,
// conversion) should stay under 20 µs; scrubbing a report of 30 breadcrumbs and 300 frames under 1 ms.
#include "BenchmarkMain.h"

#include "reporting/analytics/NativeAnalyticsCapture.h"
#include "reporting/crash/NativeCrashScrubbing.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Times two kinds of reporting work on the calling thread: capturing one usage event and scrubbing
// one large crash event. The capture run sends the same three properties each time to a callback
// that only counts deliveries. The scrub run takes a synthetic event built once before its loop,
// so only the scrubbing is timed.
void capture(benchmark::State& state)
{
    NativeAppInfo info;
    info.version = u"1.4.0"_s;
    info.build = 212;
    info.environment = BuildEnvironment::Production;
    qint64 delivered = 0;
    // The callback holds a reference to the counter, so the counter must be declared first and
    // outlive the capturing object.
    NativeAnalyticsCapture analytics(info, true, [&](const QString&, const QVariantMap&) { ++delivered; });
    const NativeAnalyticsProperties properties{{u"role"_s, NativeAnalyticsValue::member(u"approver"_s)},
                                               {u"outcome"_s, NativeAnalyticsValue::member(u"keyed"_s)},
                                               {u"duration_ms"_s, NativeAnalyticsValue::duration(1234)}};
    for (auto _ : state)
        analytics.capture(u"pairing_finished"_s, properties);
    // Each pass must have delivered exactly one event by now. A dropped event would do less work
    // and make the time look too good, so the run is reported as an error.
    if (delivered != qint64(state.iterations()))
        state.SkipWithError("an event was dropped");
}
BENCHMARK(capture)->Unit(benchmark::kMicrosecond);

NativeCrashEvent bigEvent()
{
    NativeCrashEvent event;
    event.tags = QMap<QString, QString>{{u"user"_s, u"x"_s}};
    event.contexts = QMap<QString, QVariantMap>{{u"device"_s, {{u"model"_s, u"x86"_s}, {u"name"_s, u"laptop"_s}}},
                                                {u"app"_s, {{u"app_identifier"_s, u"/home/alice/bin/quirewell"_s}}}};
    NativeCrashStackTrace trace;
    // The two remainders mix home paths with other values in a cycle of six. Of 300 frames, 150
    // have a home path as file name, 100 as package and 50 as both; for example, frame 3 has both
    // and frame 2 neither.
    for (int i = 0; i < 300; ++i) {
        NativeCrashFrame frame;
        frame.function = u"function%1"_s.arg(i);
        frame.filename = i % 2 ? u"/home/alice/src/editor/File%1.cpp"_s.arg(i) : u"notes%1.txt"_s.arg(i);
        frame.package = i % 3 ? u"/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"_s : u"/home/alice/build/quirewell"_s;
        frame.module = u"module%1"_s.arg(i);
        frame.instructionAddress = 0x400000 + i;
        frame.vars = {{u"text"_s, u"INT. HOUSE"_s}};
        trace.frames.append(frame);
    }
    NativeCrashException exception;
    exception.value = u"App hanging for at least 2000 ms."_s;
    exception.mechanism = NativeCrashMechanism{u"AppHang"_s, true, u"d"_s, {}, std::nullopt, {}};
    // The exception is the only holder of the 300 frames; the threads below get no trace.
    exception.stacktrace = trace;
    event.exceptions = {exception};
    event.threads = {NativeCrashThread{1, u"main"_s, true, std::nullopt},
                     NativeCrashThread{2, u"Worker"_s, false, std::nullopt}};
    QList<NativeCrashBreadcrumb> crumbs;
    for (int i = 0; i < 30; ++i) {
        // Every third crumb, from 0 to 27, is a click, which makes 10 clicks and 20 stalls.
        NativeCrashBreadcrumb crumb{i % 3 ? u"app.stall"_s : u"ui.click"_s};
        crumb.message = u"clicked"_s;
        crumb.data = QVariantMap{{u"phase"_s, u"began"_s}, {u"ms"_s, 500}, {u"title"_s, u"My Script"_s}};
        crumbs.append(crumb);
    }
    event.breadcrumbs = crumbs;
    return event;
}

void scrub(benchmark::State& state)
{
    const NativeCrashEvent event = bigEvent();
    const QList<QString> codes{u"AB3DE-F4GH7"_s, u"bad"_s};
    const QMap<QString, QString> tags{{u"app_state"_s, u"active"_s}};
    for (auto _ : state) {
        // The source event is const and the result is a new object, so each pass starts from the
        // same unscrubbed input.
        NativeCrashEvent scrubbed = NativeCrashScrubbing::scrub(event, codes, tags);
        benchmark::DoNotOptimize(scrubbed);
    }
}
BENCHMARK(scrub)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
