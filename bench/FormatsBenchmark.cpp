// Importing a 120-page script from FDX and from Fountain, and exporting it to both.
#include "formats/fdx/NativeFDXParser.h"
#include "formats/fdx/NativeFDXWriter.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "layout/ScreenplayMeasure.h"
#include "model/QuirewellDocumentModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Picked with an index modulo 3, so the number of entries and the % 3 in sampleScript must change
// together.
const QString actions[] = {
    u"Rain on the window. Mara crosses the kitchen and stops at the door."_s,
    u"He looks up…"_s,
    u"The kettle whistles. Nobody moves to take it off the stove, and the sound fills the room until it stops on its own."_s,
};
// Picked modulo 5, under the same rule as the actions.
const QString lines[] = {
    u"Not yet."_s,
    u"You said that last week."_s,
    u"Then it's still true."_s,
    u"Eleven went out. Nine came back."_s,
    u"Count them again, and this time count the ones who stayed on the quay as well."_s,
};
const QString asides[] = {u"(quietly)"_s, u"(beat)"_s, u"(not looking up)"_s};

// With an empty dual the side is never set, so ordinary elements stay outside dual dialogue.
ScreenplayElement element(qint64 id, const QString& type, const QString& text, const QString& dual = {})
{
    ScreenplayElement made(id, type, text);
    if (!dual.isEmpty())
        made.setDualDialogue(DualDialogueSideWord::fromText(dual));
    return made;
}

// Scenes of a heading, action and an exchange of cues with asides, one exchange in dual dialogue, and a
// transition; elements are added until the script measures 120 pages.
QuirewellDocumentModel sampleScript()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.updateTitlePageField(u"authors"_s, u"Ann Example"_s);
    model.updateTitlePageField(u"draftDate"_s, u"March 3, 2025"_s);
    ScreenplayElementList& elements = model.elements;
    // Elements is a reference into the model. Clearing it drops whatever the blank model starts
    // with, so the ids below count from 1 without a clash.
    elements.clear();
    qint64 id = 1;
    // The whole script is measured again before each scene, so the loop ends on a scene boundary
    // and the result may run somewhat past 120 pages.
    for (int scene = 1; ScreenplayMeasure::oneOffStats(elements).pages < 120; ++scene) {
        ScreenplayElement heading = element(id++, u"scene"_s, u"INT. HARBOUR HOUSE - KITCHEN - NIGHT"_s);
        heading.setSceneNumber(QString::number(scene));
        elements.append(heading);
        elements.append(element(id++, u"action"_s, actions[scene % 3]));
        // Even turns are TOMAS, odd turns MARA. Adding the turn to the scene shifts the texts:
        // scene 1 opens with lines[1], scene 2 with lines[2].
        for (int turn = 0; turn < 6; ++turn) {
            elements.append(element(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS (V.O.)"_s));
            elements.append(element(id++, u"parenthetical"_s, asides[(scene + turn) % 3]));
            elements.append(element(id++, u"dialogue"_s, lines[(scene + turn) % 5]));
            // Runs after turns 2 and 5. These lie 3 apart, so both pick the same text, and never
            // the scene's opening one: scene 1 opens with actions[1] and then uses actions[0]
            // twice.
            if (turn % 3 == 2)
                elements.append(element(id++, u"action"_s, actions[(scene + turn) % 3]));
        }
        elements.append(element(id++, u"character"_s, u"MARA"_s, u"left"_s));
        elements.append(element(id++, u"dialogue"_s, lines[scene % 5], u"left"_s));
        elements.append(element(id++, u"character"_s, u"TOMAS"_s, u"right"_s));
        elements.append(element(id++, u"dialogue"_s, lines[(scene + 1) % 5], u"right"_s));
        elements.append(element(id++, u"transition"_s, u"CUT TO:"_s));
        if (scene % 10 == 0) {
            ScreenplayScriptNote note;
            note.setId(u"note-%1"_s.arg(scene));
            // Here id is already one past the transition, so id - 3 is the right-hand TOMAS cue.
            // Each scene adds 27 elements: after scene 10 the next id is 271 and the note points
            // at 268. Adding an element after that cue means changing the offset.
            note.setElementId(id - 3);
            note.setLength(4);
            note.setBody(u"Tighten this exchange."_s);
            note.setCreatedAt(u"2025-01-01T12:00:00Z"_s);
            note.setUpdatedAt(u"2025-01-01T12:00:00Z"_s);
            model.notes.append(note);
        }
    }
    // The measurements in the loop condition are thrown away, so the finished script is measured
    // once more; report reads its page count from here.
    model.stats = ScreenplayMeasure::oneOffStats(elements);
    return model;
}

const QuirewellDocumentModel& sample()
{
    // Built on the first call, then shared read-only by all four benchmarks, so they work on the
    // same script.
    static const QuirewellDocumentModel model = sampleScript();
    return model;
}

// Here bytes is the size of one iteration's file; the product with the iteration count is the
// total from which the library derives throughput.
void report(benchmark::State& state, const QuirewellDocumentModel& model, qsizetype bytes)
{
    state.counters["pages"] = double(model.stats.pages);
    state.counters["elements"] = double(model.elements.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_ImportFDX(benchmark::State& state)
{
    const QByteArray bytes = NativeFDXWriter::data(sample());
    // Declared outside the loop so the last script read is still there for report. Letting go of
    // the one before it therefore falls inside the timed loop.
    QuirewellDocumentModel model;
    for (auto _ : state) {
        auto read = NativeFDXParser::parse(bytes, u"/scripts/The Harbour.fdx"_s);
        if (!read)
            std::abort();
        model = std::move(*read);
        benchmark::DoNotOptimize(model);
    }
    report(state, model, bytes.size());
}

void BM_ImportFountain(benchmark::State& state)
{
    // The input is written once, before the loop, so only parsing is timed, on text that this
    // program's own writer produces.
    const QByteArray bytes = NativeFountainWriter::data(sample());
    QuirewellDocumentModel model;
    for (auto _ : state) {
        auto read = NativeFountainParser::parse(bytes, u"/scripts/The Harbour.fountain"_s);
        if (!read)
            std::abort();
        model = std::move(*read);
        benchmark::DoNotOptimize(model);
    }
    // The counters describe the script as read back, not the sample it was written from.
    report(state, model, bytes.size());
}

void BM_ExportFDX(benchmark::State& state)
{
    // Outlives the loop so that the size of the last export can be reported.
    QByteArray bytes;
    for (auto _ : state) {
        bytes = NativeFDXWriter::data(sample());
        benchmark::DoNotOptimize(bytes);
    }
    report(state, sample(), bytes.size());
}

void BM_ExportFountain(benchmark::State& state)
{
    QByteArray bytes;
    for (auto _ : state) {
        bytes = NativeFountainWriter::data(sample());
        benchmark::DoNotOptimize(bytes);
    }
    // An export yields no model of its own, so pages and elements come from the sample.
    report(state, sample(), bytes.size());
}

} // namespace

BENCHMARK(BM_ImportFDX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFountain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFDX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFountain)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
