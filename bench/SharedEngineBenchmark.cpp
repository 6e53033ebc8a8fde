// The shared engine on a 120-page script whose document holds 10^5 operations of history: one keystroke
// from edit() until its local event reaches the consumer's thread, and a remote batch of 100 changes made
// by a second document, sealed as a row, from receive() until its remote event arrives. Wall-clock
// milliseconds; the median and p95 of the samples are reported as counters.
#include "BenchScripts.h"
#include "BenchStatistics.h"

#include "support/ManualClock.h"
#include "support/MemorySharedStore.h"
#include "support/TestKeyring.h"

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

using namespace Qt::StringLiterals;

namespace {
struct EngineBenchTag {};

const QString scriptId = u"bench-script"_s;
const QString ownUser = u"user-1"_s;
const QString otherUser = u"user-2"_s;
constexpr int historyChanges = 1000;
constexpr int historyOpsPerChange = 100;

// A service that is never reached: every call fails as offline.
class OfflineTransport final : public NativeSharedTransport {
public:
    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override { co_return offline(); }
    Task<NativeSharedChangesPage> changes(QString, qint64) const override { co_return offline(); }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload) const override { co_return offline(); }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override { co_return offline(); }
    Task<void> rotate(QString, NativeRotationUpload) const override { co_return offline(); }

private:
    static std::unexpected<NativeAnyError> offline() { return std::unexpected(NativeAnyError(NativeSharedSyncError::offline())); }
};

template <typename T, typename E>
T take(std::expected<T, E> value, const char* what)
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
QByteArray scriptWithHistory(const std::shared_ptr<AutomergeHost>& host)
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
    (void)host;
    return take(doc.save(), "saving");
}

NativeSharedEngineOptions engineOptions()
{
    NativeSharedEngineOptions options;
    options.documentId = scriptId;
    options.userId = ownUser;
    options.access = [] { return NativeSharedAccess::Edit; };
    options.keyring = std::make_shared<TestKeyring>();
    options.store = std::make_shared<MemorySharedStore>();
    options.transport = std::make_shared<OfflineTransport>();
    options.clock = std::make_shared<ManualClock>();
    options.uploadDelay = 0.3;
    options.recordSaveDelay = 2.0;
    return options;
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

} // namespace

template <>
struct NativeSharedEngineTesting<EngineBenchTag> {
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
};
using Bench = NativeSharedEngineTesting<EngineBenchTag>;

namespace {

void keystrokeToLocalEvent(benchmark::State& state)
{
    const auto host = take(AutomergeHost::forThisThread(), "the host");
    const QByteArray saved = scriptWithHistory(host);
    auto engine = NativeSharedDocumentEngine::make(engineOptions());
    Bench::hold(*engine, saved, 0);
    Arrivals arrivals(*engine);
    auto opened = QCoro::waitFor(engine->opened());
    if (!opened || !*opened) {
        state.SkipWithError("the engine did not open the script");
        return;
    }
    QList<ScreenplayElement> shown = (*opened)->model.elements;
    AutomergeHeads at = (*opened)->heads;
    state.counters["lines"] = double(shown.size());
    state.counters["savedMB"] = double(saved.size()) / (1024.0 * 1024.0);

    QList<double> samples;
    int k = 0;
    for (auto _ : state) {
        QList<ScreenplayElement> after = shown;
        const qsizetype index = (qsizetype(k) * 101) % after.size();
        after[index].setText(after[index].text() + QChar(u'a' + k % 26));
        ++k;
        arrivals.localAtNs = -1;
        const qint64 start = arrivals.clock.nsecsElapsed();
        auto outcome = QCoro::waitFor(engine->edit({NativeSharedEdit::Elements{shown, after, at, std::nullopt, false}}));
        if (!outcome) {
            state.SkipWithError("the edit failed");
            break;
        }
        arrivals.waitFor(arrivals.localAtNs);
        const double ms = double(arrivals.localAtNs - start) / 1e6;
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
        shown = std::move(after);
        at = outcome->heads;
    }
    reportPercentiles(state, samples);
    QCoro::waitFor(engine->close());
}
BENCHMARK(keystrokeToLocalEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

void remoteBatchToRemoteEvent(benchmark::State& state)
{
    const auto host = take(AutomergeHost::forThisThread(), "the host");
    const QByteArray saved = scriptWithHistory(host);
    auto engine = NativeSharedDocumentEngine::make(engineOptions());
    Bench::hold(*engine, saved, 0);
    Arrivals arrivals(*engine);
    AutomergeDocument second = take(AutomergeDocument::load(host, saved, *AutomergeActorId::fromHex(u"b2"_s.repeated(16))),
                                    "loading the second document");
    const qint64 lines = take(second.length(objectAt(second, AutomergeObjectId::root(), u"elements"_s)), "counting lines");
    const NativeSharedDocumentKey key = TestKeyring::key(1);
    const E2EEContext context{E2EEEnvelopeKind::sharedChange, otherUser, scriptId, 1, std::nullopt, std::nullopt};

    QList<double> samples;
    qint64 seq = 0;
    for (auto _ : state) {
        // 100 keystrokes of the second writer, each its own change, in one sealed row.
        const AutomergeHeads before = take(second.heads(), "reading heads");
        const qint64 index = (seq * 53) % lines;
        for (int n = 0; n < 100; ++n)
            typeInto(second, index, QString(QChar(u'a' + n % 26)));
        const QByteArray changes = take(second.encodeChangesSince(before), "encoding changes");
        auto sealed = E2EEEnvelope::seal(changes, key.key, context, false, true);
        if (!sealed) {
            state.SkipWithError("sealing failed");
            break;
        }
        const NativeSharedChangeRow row{++seq, otherUser, 1, E2EEBytes::base64URL(*sealed)};

        arrivals.remoteAtNs = -1;
        const qint64 start = arrivals.clock.nsecsElapsed();
        QCoro::waitFor(engine->receive(row));
        arrivals.waitFor(arrivals.remoteAtNs);
        const double ms = double(arrivals.remoteAtNs - start) / 1e6;
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    if (engine->lastSeq() != seq)
        state.SkipWithError("the engine did not apply every row");
    reportPercentiles(state, samples);
    QCoro::waitFor(engine->close());
}
BENCHMARK(remoteBatchToRemoteEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
