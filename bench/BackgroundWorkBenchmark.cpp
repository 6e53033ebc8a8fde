// The background work one typed letter causes a quarter of a second after the writer stops: the document
// window's analysis and writing-sprint counts (lines, pages, scenes, words) and the navigator's analysis,
// each as the application assembles it (one analyzer for the document, which both ask), at 30, 120 and
// 480 realistic pages. The letter goes into an action (or a dialogue, a cue) in the middle of the script,
// outside the timing, and is taken away again the next time round, so that every round is one letter
// typed or deleted in the same text.
#include "document/ScreenplayDocument.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "stats/sprint/WritingSprintCounting.h"
#include "stats/sprint/WritingSprintMeasure.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

namespace {

template<typename List> qsizetype middleOf(const List& elements, QStringView type)
{
    for (qsizetype i = elements.size() / 2; i < elements.size(); ++i)
        if (elements[i].typeName() == type)
            return i;
    return elements.size() / 2;
}

// What the application runs after the pause, as it assembles it: the window's and the navigator's
// analyses (one analyzer for the document, which both ask) and the window's sprint counts.
struct BackgroundWork {
    explicit BackgroundWork(const ScreenplayElementList& elements) { after(elements); }
    void after(const ScreenplayElementList& elements)
    {
        benchmark::DoNotOptimize(windowAnalysis(elements));
        benchmark::DoNotOptimize(sprint(elements));
        benchmark::DoNotOptimize(navigatorAnalysis(elements));
    }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    const ScreenplayAnalysisMemo::Analyzer windowAnalysis = ScreenplayAnalysisMemo::analyzerFor(document);
    const ScreenplayAnalysisMemo::Analyzer navigatorAnalysis = ScreenplayAnalysisMemo::analyzerFor(document);
    const decltype(WritingSprintMeasure::sharedMeasure()) sprint = WritingSprintMeasure::sharedMeasure();
};

qsizetype middleAction(const QList<ScreenplayElement>& elements)
{
    return middleOf(elements, u"action");
}

void backgroundWorkAfterLetter(benchmark::State& state, QStringView type)
{
    ScreenplayElementList elements = QwBench::realisticScript(int(state.range(0))).elements;
    const qsizetype typed = middleOf(elements, type);
    BackgroundWork work(elements);
    const QString text = elements[typed].text();
    bool typedOne = false;
    for (auto _ : state) {
        // The letter itself is the keystroke's work, not the background's.
        state.PauseTiming();
        typedOne = !typedOne;
        elements[typed].setText(typedOne ? text + QLatin1Char('x') : text);
        const ScreenplayElementList measured = elements; // what each measure is handed
        state.ResumeTiming();
        work.after(measured);
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages");
}

void BM_BackgroundWorkAfterLetter(benchmark::State& state)
{
    backgroundWorkAfterLetter(state, u"action");
}
BENCHMARK(BM_BackgroundWorkAfterLetter)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_BackgroundWorkAfterLetterInDialogue(benchmark::State& state)
{
    backgroundWorkAfterLetter(state, u"dialogue");
}
BENCHMARK(BM_BackgroundWorkAfterLetterInDialogue)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// A letter in a cue changes which character speaks there: both characters' cues are read again.
void BM_BackgroundWorkAfterLetterInCue(benchmark::State& state)
{
    backgroundWorkAfterLetter(state, u"character");
}
BENCHMARK(BM_BackgroundWorkAfterLetterInCue)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// A letter in a heading changes where its scene is: the cues of every character who speaks in it are
// read again, and the places and times counted over the scenes.
void BM_BackgroundWorkAfterLetterInHeading(benchmark::State& state)
{
    backgroundWorkAfterLetter(state, u"scene");
}
BENCHMARK(BM_BackgroundWorkAfterLetterInHeading)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// A cue line put in after a dialogue in the middle of the script (as a Return and a name typed there do),
// then taken away again the next time round: every cue after it moves one element on.
void BM_BackgroundWorkAfterNewCue(benchmark::State& state)
{
    ScreenplayElementList elements = QwBench::realisticScript(int(state.range(0))).elements;
    const qsizetype at = middleOf(elements, u"dialogue") + 1;
    qint64 id = 0;
    for (const ScreenplayElement& element : elements)
        id = std::max(id, element.id());
    const ScreenplayElement cue(id + 1, QStringLiteral("character"), QStringLiteral("HARBOUR MASTER"));
    BackgroundWork work(elements);
    bool added = false;
    for (auto _ : state) {
        state.PauseTiming();
        added = !added;
        if (added)
            elements.insert(at, cue);
        else
            elements.removeAt(at);
        const ScreenplayElementList measured = elements;
        state.ResumeTiming();
        work.after(measured);
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages");
}
BENCHMARK(BM_BackgroundWorkAfterNewCue)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// The same work done over the whole script, as a fresh analysis and a fresh count do: what each letter
// cost before the measures kept their readings.
void BM_BackgroundWorkWholeScript(benchmark::State& state)
{
    QList<ScreenplayElement> elements = QwBench::realisticScript(int(state.range(0))).elements;
    const qsizetype typed = middleAction(elements);
    const QString text = elements[typed].text();
    bool typedOne = false;
    for (auto _ : state) {
        state.PauseTiming();
        typedOne = !typedOne;
        elements[typed].setText(typedOne ? text + QLatin1Char('x') : text);
        const QList<ScreenplayElement> measured = elements;
        state.ResumeTiming();
        benchmark::DoNotOptimize(NativeScreenplayAnalysis::analyzeShared(measured));
        benchmark::DoNotOptimize(WritingSprintCounting::measure(measured));
        benchmark::DoNotOptimize(NativeScreenplayAnalysis::analyzeShared(measured));
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages");
}
BENCHMARK(BM_BackgroundWorkWholeScript)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
