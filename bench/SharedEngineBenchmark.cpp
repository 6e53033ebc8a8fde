// The shared engine on a 120-page script whose document holds 10^5 operations of history: one keystroke
// from edit() until its local event reaches the consumer's thread, and a remote batch of 100 changes made
// by a second document, sealed as a row, from receive() until its remote event arrives. Wall-clock
// milliseconds; the median and p95 of the samples are reported as counters (remote batches after 40 untimed
// ones, whose median and maximum are reported as cold_*).
#include "BenchScripts.h"
#include "BenchmarkMain.h"
#include "BenchStatistics.h"
#include "SharedBenchEngine.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
struct EngineBenchTag {};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QString scriptId = u"bench-script"_s;
const QString ownUser = u"user-1"_s;
const QString otherUser = u"user-2"_s;
constexpr int historyChanges = 1000;
constexpr int historyOpsPerChange = 100;

template<typename T, typename E> T take(std::expected<T, E> value, const char* what)
{
    if (!value)
        qFatal("%s failed", what);
    return std::move(*value);
}

AutomergeObjectId objectAt(AutomergeDocument& doc, const AutomergeObjectId& in, const AutomergeProp& prop)
{
    const auto value = take(doc.get(in, prop), "reading an object");
    return std::get<AutomergeObject>(*value).id;
}

AutomergeObjectId lineText(AutomergeDocument& doc, qint64 index)
{
    const AutomergeObjectId elements = objectAt(doc, AutomergeObjectId::root(), u"elements"_s);
    return objectAt(doc, objectAt(doc, elements, index), u"text"_s);
}

// Types `text` at the end of line `index` as one change.
void typeInto(AutomergeDocument& doc, qint64 index, const QString& text)
{
    const AutomergeObjectId id = lineText(doc, index);
    const qint64 length = take(doc.length(id), "reading a length");
    if (!doc.splice(id, length, 0, text) || !doc.commit())
        qFatal("typing failed");
}

// The 120-page script as the first writer made it, then 10^5 operations of typing and deleting in it.
QByteArray scriptWithHistory()
{
    const QDateTime made = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    auto created = NativeSharedScriptModel::create(QwBench::harbourScript(), ownUser, u"one@example.com"_s,
                                                   AutomergeActorId::fromHex(u"a1"_s.repeated(16)), made);
    if (!created)
        qFatal("create failed: %s", qPrintable(sharedModelErrorText(created.error())));
    AutomergeDocument doc = std::move(*created);
    const qint64 lines = QwBench::harbourScript().elements.size();
    for (int n = 0; n < historyChanges; ++n) {
        const qint64 index = (qint64(n) * 37) % lines;
        const AutomergeObjectId id = lineText(doc, index);
        const qint64 length = take(doc.length(id), "reading a length");
        // Half of each change types, half deletes what was typed, so the lines stay their length.
        if (n % 2 == 0) {
            if (!doc.splice(id, length, 0, QString(historyOpsPerChange, u'x')))
                qFatal("typing failed");
        } else if (!doc.splice(id, std::max<qint64>(0, length - historyOpsPerChange), historyOpsPerChange, {})) {
            qFatal("deleting failed");
        }
        if (!doc.commit())
            qFatal("commit failed");
    }
    return take(doc.save(), "saving");
}

NativeSharedEngineOptions engineOptions()
{
    return QwBench::offlineEngineOptions(scriptId, ownUser);
}

// The one consumer of the engine's events, on the benchmark's thread: notes when the awaited kind arrives.
struct Arrivals {
    QObject context;
    QElapsedTimer clock;
    qint64 localAtNs = -1;
    qint64 remoteAtNs = -1;

    explicit Arrivals(NativeSharedDocumentEngine& engine)
    {
        clock.start();
        engine.events().listen(&context, [this](const NativeSharedEngineEvent& event) {
            if (std::holds_alternative<NativeSharedEngineEvent::Local>(event.value))
                localAtNs = clock.nsecsElapsed();
            else if (std::holds_alternative<NativeSharedEngineEvent::Remote>(event.value))
                remoteAtNs = clock.nsecsElapsed();
        });
    }

    void waitFor(const qint64& at)
    {
        while (at < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

void reportPercentiles(benchmark::State& state, const QList<double>& samples)
{
    if (samples.isEmpty())
        return;
    state.counters["median_ms"] = QwBench::percentile(samples, 0.5);
    state.counters["p95_ms"] = QwBench::percentile(samples, 0.95);
    state.counters["max_ms"] = QwBench::percentile(samples, 1.0);
}

// The first rows an engine takes in run while the JavaScript engine still compiles the package's merge
// path on its own threads: they are reported apart, and the timed rows are those of an engine at work.
constexpr int warmUpRows = 40;

void reportCold(benchmark::State& state, const QList<double>& cold)
{
    if (cold.isEmpty())
        return;
    state.counters["cold_median_ms"] = QwBench::percentile(cold, 0.5);
    state.counters["cold_max_ms"] = QwBench::percentile(cold, 1.0);
}

} // namespace

template<> struct NativeSharedEngineTesting<EngineBenchTag> {
    // The engine holds the saved script as if it had opened it at row `seq`.
    static void hold(NativeSharedDocumentEngine& engine, const QByteArray& saved, qint64 seq)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            if (!engine.doc->applyEncodedChanges(saved))
                qFatal("the engine refused the script");
            engine.opening = false;
            engine.readable = true;
            engine.seq = seq;
            engine.rebuildLines();
            engine.keepRendered();
            co_return;
        }));
    }

    // One edit's own work on the engine's thread, without the hops: its milliseconds, the engine thread's
    // CPU milliseconds (what a busy machine disturbs least) and the heads after it.
    struct EditTimes {
        double ms = -1;
        double cpuMs = -1;
        AutomergeHeads heads;
    };
    static EditTimes editHere(NativeSharedDocumentEngine& engine, const NativeSharedEdit& edit)
    {
        EditTimes found;
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            auto done = engine.editNow(edit);
            const double cpuMs = threadCpuMs() - cpuStart;
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (done)
                found = {ms, cpuMs, done->heads};
            co_return;
        }));
        return found;
    }

    // One row's application on the engine's thread, without the hops or the queue: its milliseconds.
    static double applyHere(NativeSharedDocumentEngine& engine, const NativeSharedChangeRow& row)
    {
        double ms = -1;
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            QElapsedTimer timer;
            timer.start();
            auto applying = engine.applyRow(row);
            const auto done = co_await applying;
            if (done)
                ms = double(timer.nsecsElapsed()) / 1e6;
        }));
        return ms;
    }
};
using Bench = NativeSharedEngineTesting<EngineBenchTag>;

namespace {

// An engine holding the script, with its one consumer.
struct HeldScript {
    std::shared_ptr<AutomergeHost> host = take(AutomergeHost::forThisThread(), "the host");
    QByteArray saved = scriptWithHistory();
    std::shared_ptr<NativeSharedDocumentEngine> engine = NativeSharedDocumentEngine::make(engineOptions());
    std::unique_ptr<Arrivals> arrivals;

    HeldScript()
    {
        Bench::hold(*engine, saved, 0);
        arrivals = std::make_unique<Arrivals>(*engine);
    }
    ~HeldScript() { QCoro::waitFor(engine->close()); }
};

// The writer's keystrokes, one character at the end of a line spread over the script.
class Typist {
public:
    explicit Typist(NativeSharedDocumentEngine& engine)
    {
        auto opened = QCoro::waitFor(engine.opened());
        if (!opened || !*opened)
            qFatal("the engine did not open the script");
        m_shown = (*opened)->model.elements;
        m_at = (*opened)->heads;
    }

    NativeSharedEdit next()
    {
        m_after = m_shown;
        const qsizetype index = (qsizetype(m_typed) * 101) % m_after.size();
        m_after[index].setText(m_after[index].text() + QChar(u'a' + m_typed % 26));
        ++m_typed;
        return {NativeSharedEdit::Elements{m_shown, m_after, m_at, std::nullopt, false}};
    }

    void done(const AutomergeHeads& heads)
    {
        m_shown = std::move(m_after);
        m_at = heads;
    }

    qsizetype lines() const { return m_shown.size(); }

private:
    QList<ScreenplayElement> m_shown;
    QList<ScreenplayElement> m_after;
    AutomergeHeads m_at;
    int m_typed = 0;
};

// The second writer: 100 keystrokes, each its own change, sealed as the next row.
class SecondWriter {
public:
    SecondWriter(const std::shared_ptr<AutomergeHost>& host, const QByteArray& saved)
        : m_doc(take(AutomergeDocument::load(host, saved, *AutomergeActorId::fromHex(u"b2"_s.repeated(16))), "loading"))
        , m_lines(take(m_doc.length(objectAt(m_doc, AutomergeObjectId::root(), u"elements"_s)), "counting lines"))
    {}

    NativeSharedChangeRow next()
    {
        const AutomergeHeads before = take(m_doc.heads(), "reading heads");
        const qint64 index = (m_seq * 53) % m_lines;
        for (int n = 0; n < 100; ++n)
            typeInto(m_doc, index, QString(QChar(u'a' + n % 26)));
        const QByteArray changes = take(m_doc.encodeChangesSince(before), "encoding changes");
        const E2EEContext context{E2EEEnvelopeKind::sharedChange, otherUser, scriptId, 1, std::nullopt, std::nullopt};
        auto sealed = E2EEEnvelope::seal(changes, TestKeyring::key(1).key, context, false, true);
        if (!sealed)
            qFatal("sealing failed");
        return {++m_seq, otherUser, 1, E2EEBytes::base64URL(*sealed)};
    }

    qint64 seq() const { return m_seq; }

private:
    AutomergeDocument m_doc;
    qint64 m_lines = 0;
    qint64 m_seq = 0;
};

void keystrokeToLocalEvent(benchmark::State& state)
{
    HeldScript held;
    Typist typist(*held.engine);
    state.counters["lines"] = double(typist.lines());
    QList<double> samples;
    for (auto _ : state) {
        const NativeSharedEdit edit = typist.next();
        held.arrivals->localAtNs = -1;
        const qint64 start = held.arrivals->clock.nsecsElapsed();
        auto outcome = QCoro::waitFor(held.engine->edit(edit));
        if (!outcome) {
            state.SkipWithError("the edit failed");
            break;
        }
        held.arrivals->waitFor(held.arrivals->localAtNs);
        const double ms = double(held.arrivals->localAtNs - start) / 1e6;
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
        typist.done(outcome->heads);
    }
    reportPercentiles(state, samples);
}
BENCHMARK(keystrokeToLocalEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// The same keystrokes timed on the engine's thread alone: what the hops and the delivery add is the rest.
void keystrokeOnEngineThread(benchmark::State& state)
{
    HeldScript held;
    Typist typist(*held.engine);
    QList<double> samples;
    QList<double> cpuSamples;
    for (auto _ : state) {
        const auto times = Bench::editHere(*held.engine, typist.next());
        if (times.ms < 0) {
            state.SkipWithError("the edit failed");
            break;
        }
        state.SetIterationTime(times.ms / 1e3);
        samples.append(times.ms);
        cpuSamples.append(times.cpuMs);
        typist.done(times.heads);
    }
    reportPercentiles(state, samples);
    if (!cpuSamples.isEmpty()) {
        state.counters["cpu_median_ms"] = QwBench::percentile(cpuSamples, 0.5);
        state.counters["cpu_p95_ms"] = QwBench::percentile(cpuSamples, 0.95);
    }
}
BENCHMARK(keystrokeOnEngineThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void remoteBatchToRemoteEvent(benchmark::State& state)
{
    HeldScript held;
    SecondWriter writer(held.host, held.saved);
    auto receive = [&] {
        const NativeSharedChangeRow row = writer.next();
        held.arrivals->remoteAtNs = -1;
        const qint64 start = held.arrivals->clock.nsecsElapsed();
        QCoro::waitFor(held.engine->receive(row));
        held.arrivals->waitFor(held.arrivals->remoteAtNs);
        return double(held.arrivals->remoteAtNs - start) / 1e6;
    };
    QList<double> cold;
    for (int n = 0; n < warmUpRows; ++n)
        cold.append(receive());
    QList<double> samples;
    for (auto _ : state) {
        const double ms = receive();
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    reportCold(state, cold);
    if (held.engine->lastSeq() != writer.seq())
        state.SkipWithError("the engine did not apply every row");
    reportPercentiles(state, samples);
}
BENCHMARK(remoteBatchToRemoteEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The row's application alone on the engine's thread (opening, merging, shown lines, the event sent).
void remoteBatchOnEngineThread(benchmark::State& state)
{
    HeldScript held;
    SecondWriter writer(held.host, held.saved);
    QList<double> cold;
    for (int n = 0; n < warmUpRows; ++n)
        cold.append(Bench::applyHere(*held.engine, writer.next()));
    reportCold(state, cold);
    QList<double> samples;
    for (auto _ : state) {
        const double ms = Bench::applyHere(*held.engine, writer.next());
        if (ms < 0) {
            state.SkipWithError("the row was not applied");
            break;
        }
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    reportPercentiles(state, samples);
}
BENCHMARK(remoteBatchOnEngineThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// A hop onto the engine's thread and back with nothing to do: the floor under every operation.
void hopRoundTrip(benchmark::State& state)
{
    HeldScript held;
    QList<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(held.engine->heads());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    reportPercentiles(state, samples);
}
BENCHMARK(hopRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
