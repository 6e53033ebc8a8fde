// Reading and writing a script-sized document: 5,000 element objects, about 1 MB as a script file.
#include "platform/JSONValue.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Times three paths over one generated document: parsing its bytes, serializing its JSON tree, and
// streaming similar elements key by key with no tree. The tree and its bytes are function-local
// statics built on first use, and the bytes come from JsonWriter, so the read benchmark needs a
// working writer. Both write benchmarks run once per output format and take their throughput from
// the size of what they wrote.
constexpr int elementCount = 5000;

const QString kinds[] = {u"scene"_s, u"action"_s, u"character"_s, u"dialogue"_s, u"parenthetical"_s, u"transition"_s};

QString lineText(int i)
{
    QString text = u"Line %1: Mara crosses the café to the window/door, looks back — \"Not yet,\" she says. "_s.arg(i);
    while (text.size() < 160)
        text += u"The rain keeps on against the glass. "_s;
    return text;
}

JSONObject elementObject(int i)
{
    JSONObject element{{u"id"_s, i + 1}, {u"type"_s, kinds[i % 6]}, {u"text"_s, lineText(i)}};
    // Goes by position, not by type: element 10 is a parenthetical and still gets scene number
    // "2". With the width below, this varies the key set, and element 50 carries both.
    if (i % 10 == 0)
        element.insert(u"sceneNumber"_s, QString::number(i / 10 + 1));
    if (i % 25 == 0)
        element.insert(u"elementWidth"_s, 3.5);
    return element;
}

JSONValue scriptDocument()
{
    JSONArray elements;
    for (int i = 0; i < elementCount; ++i)
        elements.append(elementObject(i));
    JSONArray beats;
    for (int i = 0; i < 40; ++i)
        beats.append(JSONObject{
            {u"id"_s, u"beat-%1"_s.arg(i)}, {u"x"_s, 12.5 * i}, {u"y"_s, 40.0}, {u"title"_s, lineText(i).left(40)}});
    return JSONObject{
        {u"app"_s, u"quirewell"_s},
        {u"beats"_s, beats},
        {u"beatBoardUnit"_s, u"px"_s},
        {u"createdAt"_s, u"2026-12-16T03:32:27Z"_s},
        {u"elements"_s, elements},
        {u"id"_s, u"6F1A2B3C-0000-4000-8000-123456789ABC"_s},
        {u"meta"_s, JSONObject{{u"title"_s, u"The Long Rain"_s}, {u"author"_s, u"A. Writer"_s}}},
        {u"notes"_s, JSONArray{}},
        {u"revisions"_s, JSONArray{}},
        {u"stats"_s, JSONObject{{u"pages"_s, 110}, {u"words"_s, 27000}}},
        {u"titlePage"_s, JSONObject{{u"title"_s, u"THE LONG RAIN"_s}}},
        {u"updatedAt"_s, u"2026-12-16T03:32:27Z"_s},
        {u"version"_s, 1},
    };
}

const JSONValue& document()
{
    static const JSONValue value = scriptDocument();
    return value;
}

const QByteArray& scriptFileBytes()
{
    // Serialized once, so each later call hands back the same bytes.
    static const QByteArray bytes = JsonWriter::write(document(), JsonFormat::scriptFile()).value();
    return bytes;
}

void read(benchmark::State& state)
{
    // Fetched before the loop, which keeps building and serializing the document out of the
    // timing.
    const QByteArray& bytes = scriptFileBytes();
    for (auto _ : state) {
        auto value = JsonReader::read(bytes);
        // A failed parse ends the whole process, so no figure is ever reported for it.
        if (!value)
            std::abort();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["document_bytes"] = double(bytes.size());
}

void writeTree(benchmark::State& state, JsonFormat format)
{
    qsizetype size = 0;
    for (auto _ : state) {
        auto bytes = JsonWriter::write(document(), format);
        // Every pass writes the same document, so the last size stands for all of them in the
        // throughput below.
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Records write their known keys in a fixed order through the streaming calls.
void writeStreamed(benchmark::State& state, JsonFormat format)
{
    // Filled by position in the append below, so the field order here must match the order of
    // those initializers.
    struct Element {
        std::optional<double> elementWidth;
        qint64 id;
        std::optional<QString> sceneNumber;
        QString type;
        QString text;
    };
    // Prepared before the loop, so composing the strings is not timed, only writing them.
    QList<Element> elements;
    for (int i = 0; i < elementCount; ++i) {
        elements.append({i % 25 == 0 ? std::optional(3.5) : std::nullopt, i + 1,
                         i % 10 == 0 ? std::optional(QString::number(i / 10 + 1)) : std::nullopt, kinds[i % 6],
                         lineText(i)});
    }
    qsizetype size = 0;
    for (auto _ : state) {
        // Constructed on each pass, so the writer's setup counts as part of the measured work.
        JsonWriter w(format);
        w.beginObject().member(u"app"_s, u"quirewell"_s).key(u"elements"_s).beginArray();
        for (const Element& e : elements) {
            w.beginObject();
            w.member(u"elementWidth"_s, e.elementWidth);
            w.member(u"id"_s, e.id);
            w.member(u"sceneNumber"_s, e.sceneNumber);
            w.member(u"type"_s, e.type);
            w.member(u"text"_s, e.text);
            w.endObject();
        }
        // Only app, elements and version are written here, so compare bytes per second with
        // writeTree rather than time per pass.
        w.endArray().member(u"version"_s, 1).endObject();
        auto bytes = w.finish();
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(read)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeTree, scriptFile, JsonFormat::scriptFile())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeTree, canonical, JsonFormat::canonical())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeStreamed, scriptFile, JsonFormat::scriptFile())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeStreamed, canonical, JsonFormat::canonical())->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
