// Saving the local record of a shared script whose saved document is about 4 MB. Each record case reports
// the whole save (wall-clock milliseconds, manual time) and `holdMs`, the longest the engine's thread was
// busy during it: a second thread asks the thread for an empty call every half millisecond and keeps the
// longest wait, which is how long a keystroke would wait behind the save.
// - recordSave: a keystroke, then the save: a step after the record (stepKB, what it wrote), or the record
//   itself (the base with the changes since appended) where steps cannot go;
// - recordSaveLargestTail: the same with about 256 KiB of keystrokes appended, the most before a full save;
// - recordSaveFull: the record when it must be a full save (after an opening from the service's snapshot,
//   a replaced document or a tail grown too long);
// - documentSave / documentSaveUncompressed: the document's save alone, on the engine's thread;
// - recordSealing: sealing the saved document, off it.
#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/store/NativeSharedMemoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
struct BenchTag {};
} // namespace

template<> struct NativeSharedEngineTesting<BenchTag> {
    // Fills the engine's document with `characters` of text and opens it.
    static QByteArray fill(NativeSharedDocumentEngine& engine, qsizetype characters)
    {
        QByteArray saved;
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            QString text;
            text.reserve(characters);
            quint32 seed = 12345;
            while (text.size() < characters) {
                seed = seed * 1103515245 + 12345;
                text.append(QChar(u'!' + (seed >> 16) % 90));
            }
            auto object = engine.doc->putObject(AutomergeObjectId::root(), u"notes"_s, AutomergeObjectType::Text);
            engine.doc->splice(*object, 0, 0, text);
            engine.doc->commit();
            engine.opening = false;
            engine.readable = true;
            saved = *engine.doc->save();
            co_return;
        }));
        return saved;
    }

    // One keystroke's change in the notes, as `count` changes of one character each.
    static void type(NativeSharedDocumentEngine& engine, int count = 1)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            const auto notes = engine.doc->get(AutomergeObjectId::root(), u"notes"_s);
            const AutomergeObjectId text = std::get<AutomergeObject>(**notes).id;
            for (int i = 0; i < count; ++i) {
                engine.doc->splice(text, 1000 + i, 0, u"x"_s);
                engine.doc->commit();
            }
            co_return;
        }));
    }

    static qsizetype tailSize(NativeSharedDocumentEngine& engine)
    {
        qsizetype size = 0;
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            if (engine.recordBase)
                size = engine.doc->encodeChangesSince(engine.recordBase->heads)->size();
            co_return;
        }));
        return size;
    }

    static void forgetBase(NativeSharedDocumentEngine& engine)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            engine.recordBase.reset();
            co_return;
        }));
    }

    static void saveDocument(NativeSharedDocumentEngine& engine, bool compressed)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            benchmark::DoNotOptimize(compressed ? engine.doc->save() : engine.doc->saveUncompressed());
            co_return;
        }));
    }

    static void saveRecord(NativeSharedDocumentEngine& engine)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            engine.dirty = true;
            co_await engine.saveRecord();
        }));
    }

    static QObject* context(NativeSharedDocumentEngine& engine) { return engine.m_context; }
};
using Bench = NativeSharedEngineTesting<BenchTag>;

namespace {

constexpr qsizetype documentCharacters = 5 * 1024 * 1024 + 300 * 1024;

// The longest the engine's thread kept an empty call waiting while it ran.
class HoldProbe {
public:
    explicit HoldProbe(QObject* context)
        : m_thread([this, context] {
            while (!m_stop) {
                const auto asked = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    context, [] {}, Qt::BlockingQueuedConnection);
                const auto waited = std::chrono::steady_clock::now() - asked;
                m_longest = std::max(m_longest.load(), std::chrono::duration<double, std::milli>(waited).count());
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        })
    {}
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return m_longest;
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<double> m_longest = 0;
    std::thread m_thread;
};

struct Engine {
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    QByteArray saved;

    Engine()
    {
        NativeSharedEngineOptions options;
        options.documentId = u"bench"_s;
        options.userId = u"user"_s;
        options.access = [] { return NativeSharedAccess::Edit; };
        options.keyring = std::make_shared<TestKeyring>();
        options.store = store;
        options.clock = std::make_shared<ManualClock>();
        options.uploadDelay = 0.3;
        options.recordSaveDelay = 2.0;
        engine = NativeSharedDocumentEngine::make(options);
        saved = Bench::fill(*engine, documentCharacters);
    }
};

enum class Before {
    keystroke,
    fullSave
};

void measureRecords(benchmark::State& state, Engine& bench, Before before)
{
    state.counters["savedMB"] = double(bench.saved.size()) / (1024.0 * 1024.0);
    double held = 0;
    for (auto _ : state) {
        if (before == Before::keystroke)
            Bench::type(*bench.engine);
        else
            Bench::forgetBase(*bench.engine);
        HoldProbe probe(Bench::context(*bench.engine));
        QElapsedTimer timer;
        timer.start();
        Bench::saveRecord(*bench.engine);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        held += probe.stop();
    }
    state.counters["holdMs"] = held / double(state.iterations());
    const auto record = QCoro::waitFor(bench.store->load(u"bench"_s)).value_or(std::nullopt);
    if (!record)
        state.SkipWithError("no record was written");
    else
        state.counters["recordMB"] = double(record->snapshotCt.size()) / (1024.0 * 1024.0);
    // What the last save wrote when it was a step after the record rather than the record itself.
    const auto steps = QCoro::waitFor(bench.store->steps(u"bench"_s)).value_or(QList<NativeSharedRecordStep>());
    state.counters["stepKB"] = steps.isEmpty() ? 0.0 : double(steps.last().changesCt.size()) / 1024.0;
}

void recordSave(benchmark::State& state)
{
    Engine bench;
    Bench::saveRecord(*bench.engine); // the base
    measureRecords(state, bench, Before::keystroke);
}
BENCHMARK(recordSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void recordSaveLargestTail(benchmark::State& state)
{
    Engine bench;
    Bench::saveRecord(*bench.engine);
    while (Bench::tailSize(*bench.engine) < NativeRecordBase::largestTail - 8 * 1024)
        Bench::type(*bench.engine, 200);
    state.counters["tailKB"] = double(Bench::tailSize(*bench.engine)) / 1024.0;
    measureRecords(state, bench, Before::keystroke);
}
BENCHMARK(recordSaveLargestTail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void recordSaveFull(benchmark::State& state)
{
    Engine bench;
    measureRecords(state, bench, Before::fullSave);
}
BENCHMARK(recordSaveFull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void documentSave(benchmark::State& state, bool compressed)
{
    Engine bench;
    state.counters["savedMB"] = double(bench.saved.size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Bench::saveDocument(*bench.engine, compressed);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK_CAPTURE(documentSave, compressed, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(documentSave, uncompressed, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void recordSealing(benchmark::State& state)
{
    Engine bench;
    const NativeSharedDocumentKey key = TestKeyring::key(1);
    for (auto _ : state) {
        auto sealed = NativeSharedEngineOptions::builtInSealSnapshot(bench.saved, key, u"user"_s, u"bench"_s);
        benchmark::DoNotOptimize(E2EEBytes::base64URL(*sealed));
    }
}
BENCHMARK(recordSealing)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
