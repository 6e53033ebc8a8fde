// Who wrote what in a 120-page shared script (3,000 lines) that three writers made in 5,000 changes: the
// author runs of the ~150 lines near the view (cold: the line list and every unit's operation read from
// one saved copy of the document; warm: nothing read; after one typed character: the change tells which
// line it touched, and that line alone is read, by its cursors), the shares of a 60-line scene, and the
// scenes changed since the script's first state. These run where the engine's document lives (its
// executor thread); the window's main thread only waits for none of them.
#include "BenchmarkMain.h"

#include "automerge/AutomergeHost.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/authorship/NativeDocumentOps.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimeZone>

#include <vector>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int lineCount = 3000;
constexpr int changeCount = 5000;
constexpr qint64 viewFirst = 1500;
constexpr qint64 viewLines = 150;
constexpr qint64 sceneLines = 60;

AutomergeActorId writer(char digit)
{
    return *AutomergeActorId::fromHex(QString(32, QChar::fromLatin1(digit)));
}

struct Script {
    std::shared_ptr<AutomergeHost> host = *AutomergeHost::forThisThread();
    std::optional<AutomergeDocument> doc;
    AutomergeHeads start;
    QHash<QString, QString> authors;
    QList<AutomergeObjectId> texts;

    Script()
    {
        QuirewellDocumentModel model =
            QuirewellDocumentModel::blank(u"Bench"_s, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
        for (int i = 0; i < lineCount; ++i)
            model.elements.append(ScreenplayElement(i + 1, i % 20 == 0 ? u"scene"_s : u"action"_s,
                                                    u"Line %1: rain runs down the glass while Mara waits."_s.arg(i)));
        auto made = NativeSharedScriptModel::create(model, u"user-a"_s, {}, writer('a'),
                                                    QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
        if (!made)
            qFatal("create failed");
        doc.emplace(std::move(*made));
        start = *doc->heads();
        for (const auto& line : NativeAttribution::storedLines(*doc))
            texts.append(*line.text);
        authors = {
            {writer('a').hex(), u"user-a"_s}, {writer('b').hex(), u"user-b"_s}, {writer('c').hex(), u"user-c"_s}};

        // Three writers type into lines all over the script, a few characters a change.
        std::vector<AutomergeDocument> copies;
        for (char who : {'a', 'b', 'c'})
            copies.push_back(*AutomergeDocument::load(host, *doc->save(), writer(who)));
        QRandomGenerator random(7);
        for (int k = 0; k < changeCount; ++k) {
            AutomergeDocument& copy = copies[k % 3];
            const AutomergeObjectId& text = texts[random.bounded(lineCount)];
            const qint64 length = *copy.length(text);
            (void)copy.splice(text, random.bounded(int(length + 1)), 0, u"xyz"_s.left(1 + random.bounded(3)));
            (void)copy.commit();
        }
        for (AutomergeDocument& copy : copies) {
            if (!doc->merge(copy))
                qFatal("merge failed");
        }
    }
};

Script& script()
{
    static Script made;
    return made;
}

QList<qint64> ids(qint64 first, qint64 count)
{
    QList<qint64> out;
    for (qint64 i = 0; i < count; ++i)
        out.append(first + i);
    return out;
}

void runsNearTheViewCold(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state) {
        NativeAttributionIndex index(s.authors);
        index.runs(*s.doc, viewFirst); // the first lookup walks the line list
        index.prefetch(*s.doc, ids(viewFirst, viewLines));
        for (qint64 id : ids(viewFirst, viewLines))
            benchmark::DoNotOptimize(index.runs(*s.doc, id));
        state.counters["cursorReads"] = double(index.stats().cursorReads);
    }
}
BENCHMARK(runsNearTheViewCold)->Iterations(5)->Unit(benchmark::kMillisecond);

// The library's own walk of the line list, which the saved copy stands in for when it can be had.
void walkTheLines(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeAttribution::linesById(*s.doc, NativeAttribution::storedLineIds(*s.doc)));
}
BENCHMARK(walkTheLines)->Iterations(5)->Unit(benchmark::kMillisecond);

// What a cold look costs before any line: the saved copy made by the library, then read by our reader.
void saveTheCopy(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.doc->saveUncompressed());
}
BENCHMARK(saveTheCopy)->Iterations(10)->Unit(benchmark::kMillisecond);

void readTheCopy(benchmark::State& state)
{
    Script& s = script();
    const QByteArray saved = *s.doc->saveUncompressed();
    for (auto _ : state) {
        const auto read = NativeDocumentOps::read(saved, "elements", "id");
        if (!read || !read->items)
            state.SkipWithError("the saved copy could not be read");
    }
    state.counters["bytes"] = double(saved.size());
}
BENCHMARK(readTheCopy)->Iterations(10)->Unit(benchmark::kMillisecond);

void runsNearTheViewWarm(benchmark::State& state)
{
    Script& s = script();
    NativeAttributionIndex index(s.authors);
    for (qint64 id : ids(viewFirst, viewLines))
        index.runs(*s.doc, id);
    const auto read = index.stats();
    for (auto _ : state) {
        for (qint64 id : ids(viewFirst, viewLines))
            benchmark::DoNotOptimize(index.runs(*s.doc, id));
    }
    if (index.stats().cursorReads != read.cursorReads)
        state.SkipWithError("a warm read read cursors");
}
BENCHMARK(runsNearTheViewWarm)->Unit(benchmark::kMillisecond);

void runsAfterOneTypedCharacter(benchmark::State& state)
{
    Script& s = script();
    NativeAttributionIndex index(s.authors);
    for (qint64 id : ids(viewFirst, viewLines))
        index.runs(*s.doc, id);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const AutomergeObjectId& text = s.texts[viewFirst - 1 + (k++ % viewLines)];
        (void)s.doc->splice(text, 0, 0, u"q"_s);
        (void)s.doc->commit();
        state.ResumeTiming();
        index.prefetch(*s.doc, ids(viewFirst, viewLines));
        for (qint64 id : ids(viewFirst, viewLines))
            benchmark::DoNotOptimize(index.runs(*s.doc, id));
    }
}
BENCHMARK(runsAfterOneTypedCharacter)->Iterations(50)->Unit(benchmark::kMillisecond);

void sharesOfASceneCold(benchmark::State& state)
{
    Script& s = script();
    for (auto _ : state) {
        NativeAttributionIndex index(s.authors);
        benchmark::DoNotOptimize(index.shares(*s.doc, ids(2001, sceneLines)));
    }
}
BENCHMARK(sharesOfASceneCold)->Iterations(5)->Unit(benchmark::kMillisecond);

void changesSinceTheFirstState(benchmark::State& state)
{
    Script& s = script();
    const AutomergeHeads until = *s.doc->heads();
    for (auto _ : state) {
        const auto changes = NativeAttribution::changesSince(*s.doc, s.start, until, [&](const QString& actor) {
            const auto user = s.authors.constFind(actor);
            return user == s.authors.cend() ? std::nullopt : std::optional<QString>(*user);
        });
        state.counters["scenes"] = double(changes.size());
    }
}
BENCHMARK(changesSinceTheFirstState)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
