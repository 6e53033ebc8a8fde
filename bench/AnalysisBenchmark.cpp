// The local analysis of a 120-page script (3,350 elements): what the document's metrics compute a quarter
// of a second after the writer stops typing, and the scene timeline's widths of every scene.
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/NavigatorPageEstimates.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AnalyzeScript(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    for (auto _ : state) {
        NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
        benchmark::DoNotOptimize(analysis);
    }
    state.SetLabel("120 pages");
}
BENCHMARK(BM_AnalyzeScript)->Unit(benchmark::kMillisecond);

void BM_SceneTimelineWidths(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    const NativeScreenplayAnalysis analysis = NativeScreenplayAnalysis::analyze(elements);
    for (auto _ : state) {
        double total = 0;
        for (qsizetype k = 0; k < analysis.scenes.size(); ++k) {
            const qsizetype next = k + 1 < analysis.scenes.size() ? analysis.scenes[k + 1].index : elements.size();
            total += NativeScreenplayAnalysis::sceneTimelineWidth(elements, analysis.scenes[k].index, next);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SceneTimelineWidths)->Unit(benchmark::kMillisecond);

// The navigator's Page column after one keystroke: the estimates re-wrap the typed element only.
void BM_PageEstimatesAfterKeystroke(benchmark::State& state)
{
    QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    NavigatorPageEstimates pages;
    pages.update(elements);
    const qsizetype typed = elements.size() / 2;
    int page = 0;
    for (auto _ : state) {
        elements[typed].setText(elements[typed].text() + QLatin1Char('x'));
        pages.update(elements);
        for (qsizetype i = 0; i < elements.size(); i += 14) // every scene row of the table
            page += pages.page(elements[i].id());
    }
    benchmark::DoNotOptimize(page);
}
BENCHMARK(BM_PageEstimatesAfterKeystroke)->Unit(benchmark::kMicrosecond);

// The same estimates counted from nothing, as a walk of the script for every row would cost at least.
void BM_PageEstimatesFromScratch(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    for (auto _ : state) {
        NavigatorPageEstimates pages;
        pages.update(elements);
        benchmark::DoNotOptimize(pages.page(elements.last().id()));
    }
}
BENCHMARK(BM_PageEstimatesFromScratch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
