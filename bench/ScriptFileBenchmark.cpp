// Reading and writing a 120-page script of about 5,000 elements as a ".qwg" file, stats included.
#include "layout/ScreenplayMeasure.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/JsonReader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Times four operations on one synthetic script: decoding its bytes, encoding its model, parsing
// the JSON alone and counting the stats alone. The element builder cycles through the sample
// texts, and the script builder adds notes and beats to its list. The encoded result is made once
// and shared: the read and parse runs use those bytes directly, while the write run first decodes
// them into a model. The stats run builds an equal element list of its own.
const QString actions[] = {
    u"Rain on the window. Mara crosses the kitchen and stops at the door."_s,
    u"He looks up."_s,
    u"The kettle whistles. Nobody moves to take it off the stove, and the sound fills the room until it stops on its own."_s,
};
const QString lines[] = {
    u"Not yet."_s,
    u"You said that last week."_s,
    u"Then it's still true."_s,
    u"Eleven went out. Nine came back."_s,
    u"Count them again."_s,
};
const QString asides[] = {u"(quietly)"_s, u"(beat)"_s, u"(not looking up)"_s};

// A scene: heading, action, then an exchange of cues, each with two asides and their lines.
QList<ScreenplayElement> sampleElements(int count)
{
    QList<ScreenplayElement> elements;
    elements.reserve(count);
    qint64 id = 1;
    int scene = 0;
    // A full scene is 43 elements: heading, action, eight turns of five, transition. For a count
    // of 5000, 116 scenes give 4988, and scene 117 reaches 5000 after two turns.
    while (elements.size() < count) {
        ++scene;
        elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - KITCHEN - NIGHT %1"_s.arg(scene)));
        // The scene number is raised before use, so the first scene takes actions[1]. Each divisor
        // here and below must equal the length of its array.
        elements.append(ScreenplayElement(id++, u"action"_s, actions[scene % 3]));
        for (int turn = 0; turn < 8 && elements.size() < count; ++turn) {
            elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            for (int part = 0; part < 2; ++part) {
                elements.append(ScreenplayElement(id++, u"parenthetical"_s, asides[(scene + turn + part) % 3]));
                elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn + part) % 5]));
            }
        }
        elements.append(ScreenplayElement(id++, u"transition"_s, u"CUT TO:"_s));
    }
    // The count is tested only between turns, so the last scene can overrun: at 5000 the closing
    // transition makes 5001. The cut leaves ids 1 to count, each one above its index.
    elements.resize(count);
    return elements;
}

QuirewellDocumentModel sampleScript()
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.elements = sampleElements(5000);
    for (int i = 0; i < 40; ++i) {
        ScreenplayScriptNote note;
        note.setId(u"note-%1"_s.arg(i));
        // Gives ids 1, 101 and so on up to 3901, all of which exist among 5000 elements.
        note.setElementId(i * 100 + 1);
        note.setBody(u"Tighten this exchange."_s);
        model.notes.append(note);
        // Beats fill rows of six: i = 7 falls in column 1, row 1, at x 280 and y 240.
        model.beats.append(JSONObject{{u"id"_s, i + 1},
                                      {u"x"_s, 40 + 240 * (i % 6)},
                                      {u"y"_s, 60 + 180 * (i / 6)},
                                      {u"title"_s, u"Beat %1"_s.arg(i + 1)}});
    }
    return model;
}

const QByteArray& sampleBytes()
{
    // Built on the first call and kept for the process. Callers fetch it before their timed loop,
    // so the encoding stays out of their samples.
    static const QByteArray bytes = [] {
        auto encoded = sampleScript().encoded(&ScreenplayMeasure::oneOffStats);
        if (!encoded)
            std::abort();
        return *encoded;
    }();
    return bytes;
}

void BM_ReadScriptFile(benchmark::State& state)
{
    const QByteArray& bytes = sampleBytes();
    qint64 pages = 0;
    for (auto _ : state) {
        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(bytes);
        if (!decoded)
            std::abort();
        pages = decoded->model.stats.pages;
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["pages"] = double(pages);
    state.counters["bytes"] = double(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteScriptFile(benchmark::State& state)
{
    const QuirewellDocumentModel model = QuirewellDocumentModel::decodeReportingRepairs(sampleBytes())->model;
    for (auto _ : state) {
        auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats);
        if (!bytes)
            std::abort();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["elements"] = double(model.elements.size());
}

// The JSON tree of the same file on its own, the part of a read that the model does not control.
void BM_ParseScriptJSON(benchmark::State& state)
{
    const QByteArray& bytes = sampleBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonReader::read(bytes));
}

// The stats count on its own, the part of a write that measures the script.
void BM_CountStats(benchmark::State& state)
{
    const QList<ScreenplayElement> elements = sampleElements(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenplayMeasure::oneOffStats(elements));
}

} // namespace

BENCHMARK(BM_ReadScriptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteScriptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseScriptJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountStats)->Unit(benchmark::kMillisecond);
// The generated main creates no Qt application object, so code measured here cannot rely on one.
BENCHMARK_MAIN();
