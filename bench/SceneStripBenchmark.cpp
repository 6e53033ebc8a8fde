// The scene outline strip's chip weights for a 120-page script (3,350 elements): what the strip measures
// when it renders after a keystroke, against measuring every scene afresh. And the whole strip taking the
// new analysis a letter's pause brings, at 30, 120 and 480 realistic pages.
#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayEditorSession.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "window/SceneOutlineStrip.h"
#include "window/SceneTimelineWeights.h"

#include "BenchScripts.h"
#include "BenchmarkMain.h"

#include <QApplication>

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

// A letter typed at the end of a script that is one long scene (writers adding lines to the scene they are
// in): the scene's weight is taken again after every keystroke, however long the scene has grown.
void BM_SceneWeightsAfterKeystrokeInOneScene(benchmark::State& state)
{
    QList<ScreenplayElement> list = QwBench::realisticScript(int(state.range(0))).elements;
    bool headingSeen = false;
    for (ScreenplayElement& element : list) {
        if (element.type() != ElementType::Scene)
            continue;
        if (headingSeen)
            element.setTypeName(QStringLiteral("action"));
        headingSeen = true;
    }
    const QList<SceneTimelineWeights::Scene> scenes = scenesOf(list);
    // The document's own list, as the strip is given it.
    ScreenplayElementList elements = list;
    SceneTimelineWeights weights; // as the strip measures
    weights.weights(elements, scenes);
    const qsizetype typed = elements.size() - 1;
    for (auto _ : state) {
        elements[typed].setText(elements[typed].text() + u'x');
        benchmark::DoNotOptimize(weights.weights(elements, scenes));
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages, " + std::to_string(scenes.size())
                   + " scene");
}
BENCHMARK(BM_SceneWeightsAfterKeystrokeInOneScene)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// A word typed into an action in the middle of the script, or taken away again the next time round: the
// document takes it (untimed), then the strip takes the analysis of the pause (timed).
void BM_SceneStripAfterLetter(benchmark::State& state)
{
    const QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(model);
    ScreenplayEditorSession session;
    SceneOutlineStrip strip(document, session);
    strip.resize(1400, SceneOutlineStrip::stripHeight);
    strip.show();
    ScreenplayAnalysisMemo memo;
    ScreenplayElementList elements = model.elements;
    strip.setAnalysis(memo.analyzeShared(elements));
    qsizetype typed = elements.size() / 2;
    while (elements[typed].type() != ElementType::Action)
        ++typed;
    const QString text = elements[typed].text();
    bool wordAdded = false;
    for (auto _ : state) {
        state.PauseTiming();
        wordAdded = !wordAdded;
        elements[typed].setText(wordAdded ? text + QStringLiteral(" again") : text);
        document.replaceElements(elements);
        const auto analysis = memo.analyzeShared(elements);
        state.ResumeTiming();
        strip.setAnalysis(analysis);
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages");
}
BENCHMARK(BM_SceneStripAfterLetter)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
