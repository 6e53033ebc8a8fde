// The structure checks of a 120-page script, rerun at every keystroke, and the writing stats store's save of
// 50 scripts × 4,000 samples (encoded off the main thread) and its read at launch.
#include "analysis/NativeAnalysisFinding.h"
#include "stats/WritingStatsHistory.h"
#include "stats/WritingStatsStore.h"

#include "BenchScripts.h"
#include "BenchmarkMain.h"

#include "platform/Defaults.h"
#include "platform/JsonReader.h"
#include "platform/SerialExecutor.h"
#include "platform/NativeSystemClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Times the structure checks over the harbour script, then the stages a set of writing histories
// passes through: encoding to bytes, reading those bytes as JSON, decoding them to histories,
// saving them to a defaults file and loading them into a new store. The history cases share one
// generated data set, so their times can be compared. Saving and launch reading use the same
// defaults key, each in its own temporary folder.
void BM_StructuralFindings(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    for (auto _ : state) {
        auto findings = NativeAnalysis::structural(elements, true);
        benchmark::DoNotOptimize(findings);
    }
    state.SetLabel("120 pages, continuity on");
}
BENCHMARK(BM_StructuralFindings)->Unit(benchmark::kMillisecond);

// Builds 50 histories of 4,000 samples, 200,000 in all, from fixed arithmetic, so repeated runs
// encode the same data.
WritingHistories fullHistories()
{
    WritingHistories histories;
    for (int script = 0; script < 50; ++script) {
        WritingDocumentHistory history;
        history.goals.wordsPerDay = 500;
        history.lastWords = 40'000;
        history.lastPages = 120;
        history.lastRecordedAt = 800'000'000.5;
        history.samples.reserve(4000);
        for (int i = 0; i < 4000; ++i)
            history.samples.append({790'000'000.0 + i * 97.25, 37 + i % 11, i % 3, 41.5});
        // The script number is padded to twelve digits, so script 7 ends in 000000000007; distinct
        // keys keep one history from replacing another in the map.
        histories.insert(u"00000000-0000-4000-8000-%1"_s.arg(script, 12, 10, QChar(u'0')), history);
    }
    return histories;
}

void BM_EncodeFiftyScripts(benchmark::State& state)
{
    const WritingHistories histories = fullHistories();
    for (auto _ : state)
        benchmark::DoNotOptimize(WritingStatsHistoriesFormat::encode(histories));
}
BENCHMARK(BM_EncodeFiftyScripts)->Unit(benchmark::kMillisecond);

void BM_JsonReadFiftyScripts(benchmark::State& state)
{
    // Encoded once before the loop, so only the reading is timed; the decoding case starts from
    // the same bytes.
    const QByteArray bytes = WritingStatsHistoriesFormat::encode(fullHistories());
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonReader::read(bytes));
}
BENCHMARK(BM_JsonReadFiftyScripts)->Unit(benchmark::kMillisecond);

void BM_DecodeFiftyScripts(benchmark::State& state)
{
    const QByteArray bytes = WritingStatsHistoriesFormat::encode(fullHistories());
    for (auto _ : state)
        benchmark::DoNotOptimize(WritingStatsHistoriesFormat::decode(bytes));
}
BENCHMARK(BM_DecodeFiftyScripts)->Unit(benchmark::kMillisecond);

// What one save costs the persist queue: encoding the copy and handing it to the defaults, synced.
void BM_SaveFiftyScripts(benchmark::State& state)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(u"defaults.ini"_s));
    const WritingHistories histories = fullHistories();
    for (auto _ : state) {
        const QByteArray bytes = WritingStatsHistoriesFormat::encode(histories);
        defaults.setData(u"quirewell.writingStats.histories"_s, bytes);
        defaults.sync();
        // Set again each round to the same size, since the histories don't change; the counter
        // ends as the bytes of one save, not a sum.
        state.counters["bytes"] = double(bytes.size());
    }
}
BENCHMARK(BM_SaveFiftyScripts)->Unit(benchmark::kMillisecond);

// What the launch read costs: a new store over defaults that hold the fifty histories.
void BM_LaunchReadFiftyScripts(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"defaults.ini"_s);
    {
        // The inner scope destroys this writer before the timed loop opens the same file, so the
        // loop's readers start from what was synced to disk.
        Defaults defaults(ini);
        defaults.setData(u"quirewell.writingStats.histories"_s, WritingStatsHistoriesFormat::encode(fullHistories()));
        defaults.sync();
    }
    auto queue = std::make_shared<SerialExecutor>();
    auto clock = std::make_shared<NativeSystemClock>();
    for (auto _ : state) {
        // Defaults and store are both rebuilt each round, so no loaded histories carry over in
        // them; the store is declared second and therefore destroyed before the defaults it was
        // given. The queue and clock are shared, which keeps their creation out of the timing.
        Defaults defaults(ini);
        WritingStatsStore store(defaults, u"quirewell.writingStats.histories"_s, clock, queue);
        // Asking for the histories puts the read inside the timed round even if the constructor
        // had put it off.
        benchmark::DoNotOptimize(store.histories().size());
    }
}
BENCHMARK(BM_LaunchReadFiftyScripts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
