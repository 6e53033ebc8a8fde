// The local analysis of a 120-page script (3,350 elements): what the document's metrics compute a quarter
// of a second after the writer stops typing, and the scene timeline's widths of every scene.
#include "navigator/NativeScreenplayAnalysis.h"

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

} // namespace

BENCHMARK_MAIN();
