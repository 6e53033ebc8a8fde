// The Automerge layer against the same package under Node, on one run: loading the library (a host of the
// module compiled into the program; the first's time and the median of all are given for both sides), building a 120-page script
// document (3,000 lines; as the layer writes a whole script, its writes gathered into one crossing, and
// one write at a time), 1,000 single-character splices each committed, saving and loading (plainly, and
// into an empty document with patches), and reading the whole script at once (the layer's glue runs under
// Node too, for the whole read and, beside the package's own patches, for the patches as the layer
// resolves them). The Node side (AutomergeBenchmark.cjs) runs first and shows as node/... rows beside
// the layer's own.
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeEdits.h"
#include "automerge/AutomergeHost.h"
#include "automerge/engine/WasmPackage.h"
#include "automerge/AutomergePackage.h"
#include "platform/JsonReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// 120 pages of 25 elements give 3,000 elements. Every builder below loops to elementCount, so the
// layer's rows and the native rows measure the same size of script.
constexpr int pageCount = 120;
constexpr int elementsPerPage = 25;
constexpr int elementCount = pageCount * elementsPerPage;
constexpr int spliceCount = 1000;

// The six kinds and four bodies are each taken by the element's index modulo the array's size, so
// the pairing repeats every 12 elements and a kind need not match its body. Element 4, for
// instance, is a parenthetical that reads as a scene heading.
const QString kinds[] = {u"sceneHeading"_s, u"action"_s,        u"character"_s,
                         u"dialogue"_s,     u"parenthetical"_s, u"transition"_s};
const QString bodies[] = {
    u"INT. KITCHEN - NIGHT"_s,
    u"Rain runs down the window while Mara waits by the café door — listening, not moving, counting."_s,
    u"MARA"_s,
    u"If you are going to knock, knock. Otherwise go home, it is late and I have work to finish."_s,
};

QString elementText(int i)
{
    return u"Line %1: "_s.arg(i) + bodies[i % std::size(bodies)];
}

std::shared_ptr<AutomergeHost> threadHost()
{
    // The static is set on the first call and shared by every later one, so only the benchmark
    // that calls first pays for getting the host. A failure ends the program in qFatal, which is
    // why the value can be taken unchecked afterwards.
    static std::shared_ptr<AutomergeHost> host = [] {
        auto made = AutomergeHost::forThisThread();
        if (!made)
            qFatal("No Automerge host: %s", qPrintable(made.error().message));
        return *made;
    }();
    return host;
}

// texts[i] is the text object of element i, in script order. The ids belong to this document, so
// the two are kept and moved together.
struct Script {
    AutomergeDocument document;
    QList<AutomergeObjectId> texts;
};

// The script as the layer writes a whole script (a first share): every write gathered and applied at once.
std::optional<Script> buildScript()
{
    // "a1" sixteen times gives 32 hex digits. The fixed actor, together with the fixed commit time
    // below, keeps each build the same.
    auto document = AutomergeDocument::create(threadHost(), AutomergeActorId::fromHex(u"a1"_s.repeated(16)));
    if (!document)
        return std::nullopt;
    // These calls only gather writes. What they return stands for an object still to be made and
    // serves as a target for later gathered writes; the real ids come from apply.
    AutomergeEdits edits;
    const auto elements =
        edits.putObject(AutomergeEdits::existing(AutomergeObjectId::root()), u"elements"_s, AutomergeObjectType::List);
    // Each line makes exactly two objects, first the map and then the text. The index arithmetic
    // after apply depends on this, so another nested object here would shift every text id.
    for (int i = 0; i < elementCount; ++i) {
        const auto line = edits.insertObject(elements, i, AutomergeObjectType::Map);
        edits.put(line, u"id"_s, qint64(1000000001 + i));
        edits.put(line, u"type"_s, kinds[i % std::size(kinds)]);
        edits.splice(edits.putObject(line, u"text"_s, AutomergeObjectType::Text), 0, 0, elementText(i));
    }
    auto made = document->apply(edits);
    if (!made || !document->commit(u"Build"_s, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)))
        return std::nullopt;
    QList<AutomergeObjectId> texts;
    texts.reserve(elementCount);
    // The ids come back in the order the objects were gathered: 0 is the list, 1 and 2 are the
    // first line's map and text, and 5,999 and 6,000 are those of the last, 6,001 in all. For i =
    // 2999, 2 + 2 * 2999 gives 6,000.
    for (int i = 0; i < elementCount; ++i)
        texts.append(made->at(2 + 2 * i)); // after the list: each line's map, then its text
    return Script{std::move(*document), std::move(texts)};
}

// The same script written one call at a time, as an edit of a few writes is.
bool buildScriptOneWriteAtATime()
{
    auto document = AutomergeDocument::create(threadHost(), AutomergeActorId::fromHex(u"a1"_s.repeated(16)));
    if (!document)
        return false;
    auto elements = document->putObject(AutomergeObjectId::root(), u"elements"_s, AutomergeObjectType::List);
    if (!elements)
        return false;
    // Each line takes five calls (map, id, type, text object, characters), so the loop makes
    // 15,000 calls where buildScript makes one apply. Each result is checked before it is used,
    // and the first failure ends the build.
    for (int i = 0; i < elementCount; ++i) {
        auto line = document->insertObject(*elements, i, AutomergeObjectType::Map);
        if (!line || !document->put(*line, u"id"_s, qint64(1000000001 + i))
            || !document->put(*line, u"type"_s, kinds[i % std::size(kinds)]))
            return false;
        auto text = document->putObject(*line, u"text"_s, AutomergeObjectType::Text);
        if (!text || !document->splice(*text, 0, 0, elementText(i)))
            return false;
    }
    return document->commit(u"Build"_s, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)).has_value();
}

// Each iteration's time and, as counters, their median and the first's: Node's rows are medians.
class IterationTimes {
public:
    // Keeps a reference to the state, so it must be made inside the benchmark function. It is
    // declared before the loop so that it gathers every iteration.
    explicit IterationTimes(benchmark::State& state)
        : m_state(state)
    {}
    // The counters are written when the benchmark function returns, also on an early return after
    // an error. With no iteration timed there is no first or median to take, so nothing is
    // written.
    ~IterationTimes()
    {
        if (m_times.isEmpty())
            return;
        m_state.counters["first_ms"] = m_times.first();
        // A copy is sorted, which leaves m_times in the order the iterations ran.
        QList<double> sorted = m_times;
        std::sort(sorted.begin(), sorted.end());
        // With five times this is index 2, the true middle; with an even number it is the upper of
        // the two middle values.
        m_state.counters["median_ms"] = sorted[sorted.size() / 2];
    }
    // Times the rest of the iteration's scope.
    struct Measure {
        // Declared first in a loop body, a Measure is destroyed last, so the time also covers the
        // destruction of everything declared after it, such as a loaded document. An iteration
        // left early by a return still adds its time.
        IterationTimes& times;
        QElapsedTimer timer;
        explicit Measure(IterationTimes& of)
            : times(of)
        {
            timer.start();
        }
        ~Measure() { times.m_times.append(double(timer.nsecsElapsed()) / 1e6); }
    };

private:
    benchmark::State& m_state;
    QList<double> m_times;
};

void loadLibrary(benchmark::State& state)
{
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        auto package = AutomergePackage::embedded();
        // A package error is passed on as the host's error, so the one check below covers both
        // steps.
        auto host = package ? AutomergeHost::create(*package) : std::unexpected(package.error());
        if (!host) {
            state.SkipWithError(qPrintable(host.error().message));
            return;
        }
        benchmark::DoNotOptimize(host);
    }
}

void buildScriptDocument(benchmark::State& state)
{
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        std::optional<Script> script = buildScript();
        if (!script) {
            state.SkipWithError("building the script failed");
            return;
        }
        benchmark::DoNotOptimize(script);
    }
}

void buildScriptDocumentOneWriteAtATime(benchmark::State& state)
{
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        if (!buildScriptOneWriteAtATime()) {
            state.SkipWithError("building the script failed");
            return;
        }
    }
}

void spliceAndCommit(benchmark::State& state)
{
    // Built once, outside the timing. The document is not reset between iterations, so the five
    // together add 5,000 characters and 5,000 commits, and later iterations work on a longer
    // history.
    std::optional<Script> script = buildScript();
    if (!script) {
        state.SkipWithError("building the script failed");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        for (int k = 0; k < spliceCount; ++k) {
            if (!script->document.splice(script->texts[(k * 7) % elementCount], 5, 0, u"x"_s)
                || !script->document.commit()) {
                state.SkipWithError("a splice failed");
                return;
            }
        }
    }
}

void save(benchmark::State& state)
{
    std::optional<Script> script = buildScript();
    if (!script) {
        state.SkipWithError("building the script failed");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        auto saved = script->document.save();
        benchmark::DoNotOptimize(saved);
    }
}

void load(benchmark::State& state)
{
    std::optional<Script> script = buildScript();
    // A failed build is turned into a default error, so both failures end in the same check and
    // the same message.
    auto saved = script ? script->document.save() : std::unexpected(AutomergeError());
    if (!saved) {
        state.SkipWithError("saving the script failed");
        return;
    }
    // The counter's key must be a std::string, hence the conversion. The size is the same for all
    // iterations, since the bytes are saved once before the loop.
    state.counters[u"savedBytes"_s.toStdString()] = double(saved->size());
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        auto loaded = AutomergeDocument::load(threadHost(), *saved);
        if (!loaded) {
            state.SkipWithError(qPrintable(loaded.error().message));
            return;
        }
    }
}

// Loading into an empty document with the patches of the whole content, their objects resolved.
void loadWithPatches(benchmark::State& state)
{
    std::optional<Script> script = buildScript();
    auto saved = script ? script->document.save() : std::unexpected(AutomergeError());
    if (!saved) {
        state.SkipWithError("saving the script failed");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        // Making the empty document is part of the time, and its error is passed on as the
        // patches' error so that one check is enough.
        auto document = AutomergeDocument::create(threadHost());
        auto patches = document ? document->applyEncodedChangesWithPatches(*saved) : std::unexpected(document.error());
        if (!patches) {
            state.SkipWithError(qPrintable(patches.error().message));
            return;
        }
        state.counters["patches"] = double(patches->size());
    }
}

// The whole script read in one call, as the shown lines of a shared script are read when it opens.
void readTree(benchmark::State& state)
{
    std::optional<Script> script = buildScript();
    if (!script) {
        state.SkipWithError("building the script failed");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const IterationTimes::Measure measure(times);
        auto tree = script->document.tree();
        if (!tree) {
            state.SkipWithError(qPrintable(tree.error().message));
            return;
        }
        benchmark::DoNotOptimize(tree);
    }
}

// A fixed count keeps the library from choosing its own number of iterations, so first_ms and
// median_ms come from five times in each of these rows.
BENCHMARK(loadLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(buildScriptDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(buildScriptDocumentOneWriteAtATime)->Unit(benchmark::kMillisecond)->Iterations(5);
// The package's module compiled to C and run natively, called as the glue's methods are (one call a
// write, as Node's rows are): building the script, the splices, saving and loading.
struct NativeScript {
    // The document handle and the text values mean something only together with this package. The
    // package must be set before nativeBuild is called; the handle stays 0 until then.
    std::unique_ptr<WasmPackage> package;
    u32 document = 0;
    std::vector<WasmValue*> texts;
};

bool nativeBuild(NativeScript& script)
{
    WasmPackage& p = *script.package;
    WasmHeap& h = p.heap();
    WasmValue* options = h.object();
    options->setProperty(u"actor"_s, h.string(u"a1"_s.repeated(16)));
    auto made = p.create(options);
    if (!made)
        return false;
    script.document = *made;
    // The kind of object is given by an example value: an empty array makes the list, an empty
    // object a line's map and an empty string its text. The writes match those of
    // buildScriptOneWriteAtATime.
    auto elements = p.call(*made, u"putObject"_s, {h.string(u"_root"_s), h.string(u"elements"_s), h.array()});
    if (!elements)
        return false;
    script.texts.clear();
    for (int i = 0; i < elementCount; ++i) {
        auto line = p.call(*made, u"insertObject"_s, {*elements, h.number(i), h.object()});
        // The last argument names the stored type, so the id is written as an integer and not as a
        // floating-point number.
        if (!line || !p.call(*made, u"put"_s, {*line, h.string(u"id"_s), h.number(1000000001 + i), h.string(u"int"_s)})
            || !p.call(*made, u"put"_s,
                       {*line, h.string(u"type"_s), h.string(kinds[i % std::size(kinds)]), h.string(u"str"_s)}))
            return false;
        auto text = p.call(*made, u"putObject"_s, {*line, h.string(u"text"_s), h.string({})});
        if (!text || !p.call(*made, u"splice"_s, {*text, h.number(0), h.number(0), h.string(elementText(i))}))
            return false;
        (*text)->retain(); // kept past this call's scope
        script.texts.push_back(*text);
    }
    return p.call(*made, u"commit"_s, {h.string(u"Build"_s), h.number(1700000000)}).has_value();
}

// The row selects what is timed: 0 builds the script, 1 splices and commits, 2 saves, and any
// other loads. All four share the package setup and the error handling.
void nativeRows(benchmark::State& state, int row)
{
    QString error;
    NativeScript script;
    script.package = WasmPackage::make(&error);
    if (!script.package) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    WasmHeap& h = script.package->heap();
    // Holds the values made before the loop, such as the saved bytes, until the function returns.
    // The scope inside the loop covers only the values of one iteration.
    WasmHeap::Scope outer(h);
    // Row 0 builds inside the timing, so it needs no script beforehand.
    if (row != 0 && !nativeBuild(script)) {
        state.SkipWithError("building failed");
        return;
    }
    WasmValue* saved = nullptr;
    if (row == 3) {
        auto bytes = script.package->call(script.document, u"save"_s, {});
        saved = bytes ? *bytes : nullptr;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        // Declared before the measure and therefore closed after it, so releasing the iteration's
        // values is not timed.
        WasmHeap::Scope scope(h);
        const IterationTimes::Measure measure(times);
        if (row == 0) {
            // The package is lent to a fresh NativeScript and taken back before the result is
            // checked, so script.package is set again on every path. Only the pointer moves and
            // the package stays where it is, so h remains valid.
            NativeScript built{std::move(script.package), 0, {}};
            const bool ok = nativeBuild(built);
            script.package = std::move(built.package);
            if (!ok) {
                state.SkipWithError("building failed");
                return;
            }
            // The document is freed in each round so that finished builds do not pile up in the
            // module; the call is part of the time.
            script.package->free(built.document);
        } else if (row == 1) {
            // The same lines, position and character as in spliceAndCommit, so the two rows can be
            // compared.
            for (int k = 0; k < spliceCount; ++k) {
                if (!script.package->call(
                        script.document, u"splice"_s,
                        {script.texts[(k * 7) % elementCount], h.number(5), h.number(0), h.string(u"x"_s)})
                    || !script.package->call(script.document, u"commit"_s, {})) {
                    state.SkipWithError("a splice failed");
                    return;
                }
            }
        } else if (row == 2) {
            benchmark::DoNotOptimize(script.package->call(script.document, u"save"_s, {}));
        } else {
            auto loaded = script.package->load(saved, h.object());
            if (!loaded) {
                state.SkipWithError("loading failed");
                return;
            }
            script.package->free(*loaded);
        }
    }
}

// BENCHMARK takes a function of the state alone and names the row after it, so each row number
// gets a small function of its own.
void nativeBuildScript(benchmark::State& state)
{
    nativeRows(state, 0);
}
void nativeSplices(benchmark::State& state)
{
    nativeRows(state, 1);
}
void nativeSave(benchmark::State& state)
{
    nativeRows(state, 2);
}
void nativeLoad(benchmark::State& state)
{
    nativeRows(state, 3);
}

BENCHMARK(spliceAndCommit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nativeBuildScript)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nativeSplices)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nativeSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nativeLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(save)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(loadWithPatches)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(readTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs the Node side once and shows its medians as rows of their own.
void registerNodeRows()
{
    // Looked up on the search path. Without Node, as with the other failures below, the function
    // only prints a message and returns, so the layer's own rows still run.
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty()) {
        std::fprintf(stderr, "node not found: no Node rows\n");
        return;
    }
    QProcess process;
    process.start(node,
                  {QStringLiteral(QW_AUTOMERGE_BENCH_SCRIPT), QStringLiteral(QW_AUTOMERGE_PACKAGE_DIR),
                   QStringLiteral(QW_AUTOMERGE_GLUE_SCRIPT), u"5"_s});
    // Waits up to ten minutes. A process that could not be started also ends up here, as the wait
    // then returns false.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the Node benchmark failed: %s\n", process.readAllStandardError().constData());
        return;
    }
    auto results = JsonReader::read(process.readAllStandardOutput());
    if (!results || !results->is<JSONObject>()) {
        std::fprintf(stderr, "the Node benchmark gave no results\n");
        return;
    }
    const JSONObject object = *results->as<JSONObject>();
    for (const QString& name : {u"loadLibrary"_s, u"loadLibraryFirst"_s, u"buildScript"_s, u"splices"_s, u"save"_s,
                                u"load"_s, u"loadWithPatches"_s, u"loadWithPatchesResolved"_s, u"readTree"_s}) {
        // A result that is absent or not a number becomes 0, so the row still appears, with a time
        // of zero.
        const double milliseconds = object.value(name).is<double>() ? *object.value(name).as<double>() : 0;
        // The row runs no Node code; it only reports the number already measured. The value is
        // captured by copy because the lambda runs later, when this loop is over.
        benchmark::RegisterBenchmark(("node/" + name.toStdString()).c_str(),
                                     [milliseconds](benchmark::State& state) {
                                         // Manual time is given in seconds: a median of 250 ms is
                                         // passed as 0.25 and shown as 250 ms again.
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
    // The application object comes first, before the process that registerNodeRows starts and
    // waits for.
    QCoreApplication application(argc, argv);
    // Removes the library's own flags from argc and argv; whatever is left is reported as
    // unrecognized and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Must come before the run, because only rows registered by then are run. Node is started here
    // whatever filter was given, since a filter only chooses among registered rows.
    registerNodeRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
