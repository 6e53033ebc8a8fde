// Copies of a 120-page script (3,350 elements): its content hash, keeping a new version (canonical JSON,
// SHA-256, the script file, LZFSE, two private atomic writes, pruning), writing a recovery copy, listing a
// script's 250 versions and reading one back.
#include "BenchmarkMain.h"
#include "layout/ScreenplayMeasure.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Times the version store and the recovery store on the harbour script, with each store in a
// temporary folder of its own. Scripts and stores are built before the timed loops, so iterations
// pay for the hashing, writing or reading alone. The writing cases call flush inside the loop,
// while the listing case fills and flushes its store beforehand. Timestamps count from this fixed
// moment rather than the current time.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'772'366'400'000, Qt::UTC);

void ContentHash(benchmark::State& state)
{
    const QuirewellDocumentModel model = QwBench::harbourScript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenplayVersionStore::contentHash(model));
}
BENCHMARK(ContentHash)->Unit(benchmark::kMillisecond);

void RecordVersion(benchmark::State& state)
{
    // Declared before the store, so the folder outlives it: locals are destroyed in reverse order.
    QTemporaryDir folder;
    ScreenplayVersionStore store(folder.path());
    QuirewellDocumentModel model = QwBench::harbourScript();
    int edit = 0;
    for (auto _ : state) {
        // A new text each round keeps the content from matching the version before; round 2
        // records "Edit 2" two hours after start.
        model.elements[1].setText(u"Edit %1"_s.arg(++edit));
        store.record(model, ScreenplayVersion::Kind::Saved, u"The Harbour"_s, {}, start.addSecs(edit * 3600));
        store.flush();
    }
}
BENCHMARK(RecordVersion)->Unit(benchmark::kMillisecond);

void SaveRecoveryCopy(benchmark::State& state)
{
    QTemporaryDir folder;
    ScreenplayRecoveryStore store(folder.path(), QUuid::createUuid());
    const QuirewellDocumentModel model = QwBench::harbourScript();
    const QUuid id = QUuid::createUuid();
    for (auto _ : state) {
        store.save(model, id, u"The Harbour"_s, {}, start);
        store.flush();
    }
}
BENCHMARK(SaveRecoveryCopy)->Unit(benchmark::kMillisecond);

void ListAndReadVersions(benchmark::State& state)
{
    QTemporaryDir folder;
    ScreenplayVersionStore store(folder.path());
    QuirewellDocumentModel model = QwBench::harbourScript();
    // Versions lie one second apart, from start to start plus 249 seconds, each with its own text.
    for (int i = 0; i < 250; ++i) {
        model.elements[1].setText(u"Edit %1"_s.arg(i));
        store.record(model, ScreenplayVersion::Kind::WhileWriting, u"The Harbour"_s, {}, start.addSecs(i));
    }
    store.flush();
    for (auto _ : state) {
        const QList<ScreenplayVersion> versions = store.versions(u"harbour"_s);
        // Aborts unless all 250 are listed and the first reads back, so a short list can't pass as
        // a fast one.
        if (versions.size() != 250 || !store.model(versions.first()))
            std::abort();
    }
}
BENCHMARK(ListAndReadVersions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
