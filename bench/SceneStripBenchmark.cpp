// The scene outline strip's chip weights for a 120-page script (3,350 elements): what the strip measures
// when it renders after a keystroke, against measuring every scene afresh.
#include "navigator/NativeScreenplayAnalysis.h"
#include "window/SceneTimelineWeights.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

namespace {

QList<SceneTimelineWeights::Scene> scenesOf(const QList<ScreenplayElement>& elements)
{
    QList<SceneTimelineWeights::Scene> scenes;
    for (const NativeParsedScene& scene : NativeScreenplayAnalysis::analyze(elements).scenes)
        scenes.append({scene.id, scene.index});
    return scenes;
}

// Each iteration types one letter into a line in the middle of the script, as the editor hands the
// document a list whose other elements are the ones it had.
void BM_SceneWeightsAfterKeystroke(benchmark::State& state)
{
    QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    const QList<SceneTimelineWeights::Scene> scenes = scenesOf(elements);
    SceneTimelineWeights weights(&NativeScreenplayAnalysis::sceneTimelineWidth);
    weights.weights(elements, scenes);
    const qsizetype typed = elements.size() / 2 + 1;
    for (auto _ : state) {
        elements[typed].setText(elements[typed].text() + u'x');
        benchmark::DoNotOptimize(weights.weights(elements, scenes));
    }
    state.SetLabel("120 pages");
}
BENCHMARK(BM_SceneWeightsAfterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_SceneWeightsAfresh(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    const QList<SceneTimelineWeights::Scene> scenes = scenesOf(elements);
    for (auto _ : state) {
        SceneTimelineWeights weights(&NativeScreenplayAnalysis::sceneTimelineWidth);
        benchmark::DoNotOptimize(weights.weights(elements, scenes));
    }
    state.SetLabel("120 pages");
}
BENCHMARK(BM_SceneWeightsAfresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
