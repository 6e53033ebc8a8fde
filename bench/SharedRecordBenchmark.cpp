// Saving the local record of a shared script whose saved document is about 4 MB: the whole save through the
// engine; the document's save alone, the part that runs on the engine's thread; and the sealing of the
// snapshot, the part that runs off it (then the store writes on its own executor). Wall-clock
// milliseconds per save.
#include "support/ManualClock.h"
#include "support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/store/NativeSharedMemoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
struct BenchTag {};
} // namespace

template <>
struct NativeSharedEngineTesting<BenchTag> {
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

    static void saveDocument(NativeSharedDocumentEngine& engine)
    {
        QCoro::waitFor(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            benchmark::DoNotOptimize(engine.doc->save());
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
};
using Bench = NativeSharedEngineTesting<BenchTag>;

namespace {

constexpr qsizetype documentCharacters = 5 * 1024 * 1024 + 300 * 1024;

void recordSave(benchmark::State& state)
{
    auto keyring = std::make_shared<TestKeyring>();
    auto store = std::make_shared<NativeSharedMemoryStore>();
    NativeSharedEngineOptions options;
    options.documentId = u"bench"_s;
    options.userId = u"user"_s;
    options.access = [] { return NativeSharedAccess::Edit; };
    options.keyring = keyring;
    options.store = store;
    options.clock = std::make_shared<ManualClock>();
    options.uploadDelay = 0.3;
    options.recordSaveDelay = 2.0;
    auto engine = NativeSharedDocumentEngine::make(options);
    const QByteArray saved = Bench::fill(*engine, documentCharacters);
    state.counters["savedMB"] = double(saved.size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Bench::saveRecord(*engine);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    if (!QCoro::waitFor(store->load(u"bench"_s)).value_or(std::nullopt))
        state.SkipWithError("no record was written");
}
BENCHMARK(recordSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void documentSave(benchmark::State& state)
{
    NativeSharedEngineOptions options;
    options.clock = std::make_shared<ManualClock>();
    options.keyring = std::make_shared<TestKeyring>();
    auto engine = NativeSharedDocumentEngine::make(options);
    const QByteArray saved = Bench::fill(*engine, documentCharacters);
    state.counters["savedMB"] = double(saved.size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Bench::saveDocument(*engine);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(documentSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void recordSealing(benchmark::State& state)
{
    auto keyring = std::make_shared<TestKeyring>();
    auto clock = std::make_shared<ManualClock>();
    NativeSharedEngineOptions options;
    options.clock = clock;
    options.keyring = keyring;
    auto engine = NativeSharedDocumentEngine::make(options);
    const QByteArray saved = Bench::fill(*engine, documentCharacters);
    const NativeSharedDocumentKey key = TestKeyring::key(1);
    for (auto _ : state) {
        auto sealed = NativeSharedEngineOptions::builtInSealSnapshot(saved, key, u"user"_s, u"bench"_s);
        benchmark::DoNotOptimize(
            QString::fromLatin1(sealed->toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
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
