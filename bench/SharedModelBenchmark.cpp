// The shared script model against the same package under Node, in one run: writing a 120-page script
// (3,000 lines) into a new shared document with `create`, and 1,000 single-character edits through the
// element body inside SharedAutomerge::change, each timed alone (median and 95th percentile as counters,
// by the clock and by the thread's CPU time, which a busy machine disturbs less).
// The Node side (SharedModelBenchmark.cjs) runs first and shows as node/... rows.
#include "BenchScripts.h"

#include "automerge/AutomergeHost.h"
#include "platform/JsonReader.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLines.h"
#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr int elementCount = 3000;
constexpr int keystrokeCount = 1000;

const QString bodies[] = {
    u"INT. KITCHEN - NIGHT"_s,
    u"Rain runs down the window while Mara waits by the cafe door, listening, not moving, counting."_s,
    u"MARA"_s,
    u"If you are going to knock, knock. Otherwise go home, it is late and I have work to finish."_s,
};

QuirewellDocumentModel benchScript()
{
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"Bench"_s, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    model.id = u"bench"_s;
    model.elements.clear(); // a blank script starts with a line of its own
    for (int i = 0; i < elementCount; ++i)
        model.elements.append(
            ScreenplayElement(i + 1, u"action"_s, u"Line %1: "_s.arg(i) + bodies[i % std::size(bodies)]));
    return model;
}

AutomergeDocument created(const QuirewellDocumentModel& model)
{
    auto doc = NativeSharedScriptModel::create(model, u"user"_s, {}, AutomergeActorId::fromHex(u"a1"_s.repeated(16)),
                                               QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    if (!doc)
        qFatal("create failed: %s", qPrintable(sharedModelErrorText(doc.error())));
    return std::move(*doc);
}

void createScript(benchmark::State& state)
{
    // Held through the run, so that no timed round makes the thread's host afresh.
    const auto heldHost = AutomergeHost::forThisThread();
    const QuirewellDocumentModel model = benchScript();
    for (auto _ : state)
        benchmark::DoNotOptimize(created(model));
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(std::ceil(values.size() * fraction)) - 1)];
}

void keystrokes(benchmark::State& state)
{
    const QuirewellDocumentModel model = benchScript();
    for (auto _ : state) {
        state.PauseTiming();
        AutomergeDocument doc = created(model);
        ScreenplayElementList lines = model.elements;
        QList<double> each;
        QList<double> eachCpu;
        state.ResumeTiming();
        for (int k = 0; k < keystrokeCount; ++k) {
            const int at = (k * 7) % elementCount;
            ScreenplayElementList after = lines;
            after[at].setText(u"x"_s + after[at].text());
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadMilliseconds();
            auto heads = doc.heads();
            auto made = SharedAutomerge::change(
                doc, *heads, nullptr,
                [&](AutomergeDocument& working, const NativeChangeAt& where) -> SharedResult<void> {
                    auto done = NativeSharedEditBodies::elements(working, where, lines, after, std::nullopt,
                                                                 std::nullopt, false, [] { return quint64(1); });
                    if (!done)
                        return std::unexpected(done.error());
                    return {};
                });
            if (!made)
                qFatal("edit failed: %s", qPrintable(sharedModelErrorText(made.error())));
            each.append(timer.nsecsElapsed() / 1e6);
            eachCpu.append(threadMilliseconds() - cpuStart);
            lines = after;
        }
        state.counters["median_ms"] = percentile(each, 0.5);
        state.counters["p95_ms"] = percentile(each, 0.95);
        state.counters["cpu_median_ms"] = percentile(eachCpu, 0.5);
        state.counters["cpu_p95_ms"] = percentile(eachCpu, 0.95);
    }
}

// The parts of an edit: the library's fork of the whole script (taken only for edits at older heads; at
// the live heads the edit runs in place), and the element edit alone.
void forkOnly(benchmark::State& state)
{
    AutomergeDocument doc = created(benchScript());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.fork());
}

void editOnly(benchmark::State& state)
{
    const QuirewellDocumentModel model = benchScript();
    AutomergeDocument doc = created(model);
    ScreenplayElementList lines = model.elements;
    for (auto _ : state) {
        ScreenplayElementList after = lines;
        after[1500].setText(u"x"_s + after[1500].text());
        auto done =
            NativeElementEdits::apply(doc, lines, after, std::nullopt, std::nullopt, false, [] { return quint64(1); });
        if (!done)
            qFatal("edit failed");
        lines = after;
    }
}

// A paste of `state.range(0)` lines into the middle of the script (one line: the writer pressing Return):
// the element edit that inserts them.
void pasteLines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QuirewellDocumentModel model = benchScript();
    AutomergeDocument doc = created(model);
    ScreenplayElementList lines = model.elements;
    qint64 nextId = elementCount + 1;
    for (auto _ : state) {
        ScreenplayElementList after = lines;
        for (int k = 0; k < count; ++k, ++nextId)
            after.insert(
                1500 + k,
                ScreenplayElement(nextId, u"action"_s, u"Pasted %1: "_s.arg(nextId) + bodies[k % std::size(bodies)]));
        auto done =
            NativeElementEdits::apply(doc, lines, after, std::nullopt, std::nullopt, false, [] { return quint64(1); });
        if (!done)
            qFatal("paste failed");
        lines = after;
    }
}

// Edits of the realistic script of `range(1)` pages as the engine runs them at the live heads: the element
// body inside SharedAutomerge::change with the ids the shown lines keep, then the shown lines following the
// change's patches. Each edit timed alone by the thread's CPU time (median and minimum as counters).
struct KeptScript {
    const NativeObjectIdentityLookup identity = [](const AutomergeObjectId& object) {
        return SharedAutomerge::identity(object);
    };
    QuirewellDocumentModel model;
    AutomergeDocument doc;
    ScreenplayElementList lines;
    ShownLines shown;
    qint64 nextId = 1;
    QList<double> bodyMs;   // the element body alone
    QList<double> followMs; // the shown lines following the patches
    quint64 drawn = 0;

    // The new lines' shared ids come from a spread of draws, as the engine's random source gives them:
    // one fixed draw would make each id of a paste step past every id drawn before it.
    quint64 draw()
    {
        quint64 z = (drawn += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    explicit KeptScript(int pages)
        : model(QwBench::realisticScript(pages))
        , doc(created(model))
        , lines(model.elements)
    {
        if (!shown.rebuild(doc, identity))
            qFatal("reading the lines failed");
        for (const ScreenplayElement& line : lines)
            nextId = std::max(nextId, line.id() + 1);
    }

    // Writes `after` over the current lines; the CPU milliseconds it took. Without `keptIds` the edit reads
    // every line's id itself, as it did before the shown lines kept them.
    double edit(const ScreenplayElementList& after, bool keptIds = true)
    {
        const double cpuStart = threadMilliseconds();
        auto heads = doc.heads();
        const NativeElementIdsSource known = [this] { return shown.keepIds(doc); };
        QMap<qint64, qint64> renamed;
        auto made = SharedAutomerge::change(
            doc, *heads, nullptr, [&](AutomergeDocument& working, const NativeChangeAt& where) -> SharedResult<void> {
                const double bodyStart = threadMilliseconds();
                const auto timed = qScopeGuard([&] { bodyMs.append(threadMilliseconds() - bodyStart); });
                auto done = NativeSharedEditBodies::elements(
                    working, where, lines, after, std::nullopt, std::nullopt, false, [this] { return draw(); }, {},
                    nullptr, keptIds ? known : NativeElementIdsSource());
                if (!done)
                    return std::unexpected(done.error());
                renamed = done->idChanges;
                return {};
            });
        if (!made)
            qFatal("edit failed: %s", qPrintable(sharedModelErrorText(made.error())));
        const double followStart = threadMilliseconds();
        if (!shown.update(doc, PatchTouch(made->patches, identity)))
            qFatal("the shown lines did not follow the edit");
        followMs.append(threadMilliseconds() - followStart);
        const double ms = threadMilliseconds() - cpuStart;
        lines = after;
        if (!renamed.isEmpty()) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (auto to = renamed.constFind(std::as_const(lines).at(i).id()); to != renamed.cend())
                    lines[i].setId(*to);
        }
        return ms;
    }
};

void reportCpu(benchmark::State& state, const QList<double>& each, const KeptScript& script)
{
    state.counters["cpu_median_ms"] = percentile(each, 0.5);
    state.counters["cpu_min_ms"] = *std::min_element(each.cbegin(), each.cend());
    state.counters["body_median_ms"] = percentile(script.bodyMs, 0.5);
    state.counters["follow_median_ms"] = percentile(script.followMs, 0.5);
}

void keptCharacter(benchmark::State& state)
{
    KeptScript script(int(state.range(0)));
    QList<double> each;
    for (auto _ : state) {
        ScreenplayElementList after = script.lines;
        const qsizetype at = after.size() / 2;
        after[at].setText(u"x"_s + after[at].text());
        each.append(script.edit(after));
    }
    reportCpu(state, each, script);
}

// A paste of `range(0)` lines into the middle (one line: the writer pressing Return); with `range(2)` 0,
// the edit reads every line's id instead of taking the kept ones.
void keptPaste(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool keptIds = state.range(2) != 0;
    KeptScript script(int(state.range(1)));
    QList<double> each;
    for (auto _ : state) {
        ScreenplayElementList after = script.lines;
        const qsizetype at = after.size() / 2;
        for (int k = 0; k < count; ++k, ++script.nextId)
            after.insert(at + k,
                         ScreenplayElement(script.nextId, u"action"_s,
                                           u"Pasted %1: "_s.arg(script.nextId) + bodies[k % std::size(bodies)]));
        each.append(script.edit(after, keptIds));
    }
    reportCpu(state, each, script);
}

// A Return in the middle of the middle line: the line keeps its text up to the caret and a new line of the
// same type after it takes the rest.
void keptSplit(benchmark::State& state)
{
    KeptScript script(int(state.range(0)));
    QList<double> each;
    for (auto _ : state) {
        ScreenplayElementList after = script.lines;
        qsizetype at = after.size() / 2;
        while (after[at].text().size() < 2)
            ++at;
        const QString text = after[at].text();
        const qsizetype caret = text.size() / 2;
        after[at].setText(text.left(caret));
        after.insert(at + 1, ScreenplayElement(script.nextId++, after[at].typeName(), text.mid(caret)));
        each.append(script.edit(after));
    }
    reportCpu(state, each, script);
}

// The merge step of an edit at older heads: one small change encoded from a working copy and applied to
// the live document with patches.
void mergeStep(benchmark::State& state)
{
    AutomergeDocument doc = created(benchScript());
    auto list = std::get<AutomergeObject>(**doc.get(AutomergeObjectId::root(), u"elements"_s)).id;
    for (auto _ : state) {
        state.PauseTiming();
        const AutomergeHeads base = *doc.heads();
        AutomergeDocument working = std::move(*doc.fork(doc.actor()));
        auto map = std::get<AutomergeObject>(**working.get(list, qint64(1500))).id;
        auto text = std::get<AutomergeObject>(**working.get(map, u"text"_s)).id;
        (void)working.splice(text, 0, 0, u"x"_s);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto bytes = working.encodeChangesSince(base);
        state.counters["encode_ms"] = t.nsecsElapsed() / 1e6;
        t.restart();
        auto patches = doc.applyEncodedChangesWithPatches(*bytes);
        state.counters["apply_ms"] = t.nsecsElapsed() / 1e6;
        t.restart();
        (void)doc.heads();
        state.counters["heads_ms"] = t.nsecsElapsed() / 1e6;
    }
}

BENCHMARK(mergeStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(forkOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(editOnly)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(pasteLines)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(keptCharacter)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(keptPaste)
    ->ArgsProduct({{1, 200}, {30, 120, 480}, {0, 1}})
    ->ArgNames({"lines", "pages", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(keptSplit)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(createScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(keystrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

void registerNodeRows()
{
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty()) {
        std::fprintf(stderr, "node not found: no Node rows\n");
        return;
    }
    QProcess process;
    process.start(node, {QStringLiteral(QW_SHARED_BENCH_SCRIPT), QStringLiteral(QW_AUTOMERGE_PACKAGE_DIR)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the Node benchmark failed: %s\n", process.readAllStandardError().constData());
        return;
    }
    auto results = JsonReader::read(process.readAllStandardOutput());
    if (!results || !results->is<JSONObject>())
        return;
    const JSONObject object = *results->as<JSONObject>();
    for (const QString& name :
         {u"create"_s, u"keystrokeMedian"_s, u"keystrokeP95"_s, u"insertLineMedian"_s, u"insert200LinesMedian"_s}) {
        const double milliseconds = object.value(name).is<double>() ? *object.value(name).as<double>() : 0;
        benchmark::RegisterBenchmark(("node/" + name.toStdString()).c_str(),
                                     [milliseconds](benchmark::State& state) {
                                         for (auto _ : state)
                                             state.SetIterationTime(milliseconds / 1000);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerNodeRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
