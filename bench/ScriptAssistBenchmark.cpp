// Script Assist after one keystroke in a 120-page script (3,350 elements): the editor asks for a
// suggestion after every change of the caret's paragraph, so each call has to leave most of a 16 ms frame
// to the editor. The script's cues are spread over forty speakers, with extensions, as in a feature.
#include "layout/scriptassist/NativeIntelligenceInsights.h"
#include "layout/scriptassist/ScriptAssistEngine.h"
#include "model/ScriptAssistSettings.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

namespace {

QList<ScreenplayElement> featureScript()
{
    QList<ScreenplayElement> elements = QwBench::harbourScript().elements;
    int cue = 0;
    for (ScreenplayElement& element : elements) {
        if (element.type() == ElementType::Character) {
            element.setText(QStringLiteral("SPEAKER %1%2").arg(cue % 40).arg(cue % 7 == 3 ? " (V.O.)" : ""));
            ++cue;
        } else if (element.type() == ElementType::Scene) {
            static const char* const places[] = {"KITCHEN", "HARBOUR HOUSE", "THE PIER", "PIER", "LIGHTHOUSE"};
            element.setText(QStringLiteral("INT. %1 %2 - NIGHT").arg(places[element.id() % 5]).arg(element.id() % 60));
        }
    }
    // The cue being typed, in the middle of the script.
    elements.insert(elements.size() / 2, ScreenplayElement(100000, QStringLiteral("character"), QString()));
    return elements;
}

// One keystroke of a cue: the text so far is "SPEAKER 1", the insights switch on.
void BM_CharacterCompletion(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = featureScript();
    const ScriptAssistSettings& settings = ScriptAssistSettings::defaults();
    for (auto _ : state) {
        auto completion =
            ScriptAssistEngine::characterCompletion(QStringLiteral("SPEAKER 1"), elements, 100000, settings, true);
        benchmark::DoNotOptimize(completion);
    }
    state.SetLabel("120 pages, insights on");
}
BENCHMARK(BM_CharacterCompletion)->Unit(benchmark::kMicrosecond);

// An empty cue: the next speaker is guessed.
void BM_NextNameGuess(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = featureScript();
    const ScriptAssistSettings& settings = ScriptAssistSettings::defaults();
    for (auto _ : state) {
        auto completion = ScriptAssistEngine::characterCompletion(QString(), elements, 100000, settings, true);
        benchmark::DoNotOptimize(completion);
    }
}
BENCHMARK(BM_NextNameGuess)->Unit(benchmark::kMicrosecond);

void BM_SceneLocationCompletion(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = featureScript();
    const ScriptAssistSettings& settings = ScriptAssistSettings::defaults();
    for (auto _ : state) {
        auto completion = ScriptAssistEngine::sceneCompletion(QStringLiteral("int. harbour h"), elements, settings);
        benchmark::DoNotOptimize(completion);
    }
}
BENCHMARK(BM_SceneLocationCompletion)->Unit(benchmark::kMicrosecond);

void BM_SceneTimeCompletion(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = featureScript();
    const ScriptAssistSettings& settings = ScriptAssistSettings::defaults();
    for (auto _ : state) {
        auto completion = ScriptAssistEngine::sceneCompletion(QStringLiteral("INT. PIER - n"), elements, settings);
        benchmark::DoNotOptimize(completion);
    }
}
BENCHMARK(BM_SceneTimeCompletion)->Unit(benchmark::kMicrosecond);

void BM_TransitionCompletion(benchmark::State& state)
{
    const ScriptAssistSettings& settings = ScriptAssistSettings::defaults();
    for (auto _ : state) {
        auto completion =
            ScriptAssistEngine::transitionCompletion(QStringLiteral("dissolve"), ElementType::Action, settings);
        benchmark::DoNotOptimize(completion);
    }
}
BENCHMARK(BM_TransitionCompletion)->Unit(benchmark::kMicrosecond);

// The navigator's insights, recomputed when the script changes.
void BM_DuplicateLocations(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = featureScript();
    for (auto _ : state) {
        auto insights = NativeIntelligenceInsights::duplicateLocations(elements);
        benchmark::DoNotOptimize(insights);
    }
}
BENCHMARK(BM_DuplicateLocations)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
