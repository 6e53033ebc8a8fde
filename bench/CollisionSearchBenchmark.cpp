// The search for lines two writers rewrote at once, as each incoming change runs it once work has
// waited: a 10-page shared script with 20,000 changes by eight writers behind it, then two writers ~20 changes apart
// (each rewrites line 50). commonHistory before (the changes after each side read from the package's
// encoding of everything after it, which scans the whole history) and after (the history walked by
// change metadata from the heads down, as far as the two branches reach); detect as the engine runs it;
// the stale versions search with no collision open (every line's fields read one by one, against one
// crossing for the lines' choice, text and versions).
#include "BenchmarkMain.h"

#include "automerge/AutomergeHost.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeCollisions.h"
#include "shared/authorship/NativeHistoryWalk.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChunks.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>

#include <vector>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int lineCount = 250;
constexpr int historyChanges = 20000;
constexpr int writerCount = 8;
constexpr int branchChanges = 20;
constexpr int rewrittenLine = 50;

AutomergeActorId writer(char digit)
{
    return *AutomergeActorId::fromHex(QString(32, QChar::fromLatin1(digit)));
}

struct Session {
    std::shared_ptr<AutomergeHost> host = *AutomergeHost::forThisThread();
    std::optional<AutomergeDocument> doc;
    AutomergeHeads local;
    AutomergeHeads remote;

    Session()
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Bench"_s, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
        for (int i = 0; i < lineCount; ++i)
            model.elements.append(ScreenplayElement(i + 1, u"action"_s, u"Line %1: rain runs down the glass while Mara waits."_s.arg(i)));
        auto made = NativeSharedScriptModel::create(model, u"user-a"_s, {}, writer('a'),
                                                    QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
        if (!made)
            qFatal("create failed");
        QList<AutomergeObjectId> texts;
        for (const auto& line : NativeAttribution::storedLines(*made))
            texts.append(*line.text);
        // Eight writers take turns, each first taking in the change the one before made.
        std::vector<AutomergeDocument> copies;
        copies.reserve(writerCount);
        for (int w = 0; w < writerCount; ++w)
            copies.push_back(*AutomergeDocument::load(host, *made->save(), writer(char('1' + w))));
        QRandomGenerator random(7);
        for (int k = 0; k < historyChanges; ++k) {
            AutomergeDocument& copy = copies[k % writerCount];
            if (k > 0) {
                AutomergeDocument& before = copies[(k - 1) % writerCount];
                if (auto taken = copy.applyEncodedChanges(*before.encodeChangesSince(*copy.heads())); !taken)
                    qFatal("taking in failed: %s", qPrintable(taken.error().message));
            }
            const AutomergeObjectId& text = texts[random.bounded(lineCount)];
            (void)copy.splice(text, random.bounded(int(*copy.length(text) + 1)), 0, u"x"_s);
            (void)copy.commit();
        }
        AutomergeDocument ann = std::move(copies[(historyChanges - 1) % writerCount]);
        AutomergeDocument bo = *ann.fork(writer('9'));
        const AutomergeObjectId& line = texts[rewrittenLine];
        for (const auto& [copy, word] : {std::pair{&ann, u"Ann"_s}, std::pair{&bo, u"Bo"_s}}) {
            (void)copy->splice(line, 0, *copy->length(line), word);
            (void)copy->commit();
            for (int k = 1; k < branchChanges; ++k) {
                (void)copy->splice(texts[random.bounded(lineCount)], 0, 0, word);
                (void)copy->commit();
            }
        }
        local = *ann.heads();
        remote = *bo.heads();
        if (!ann.merge(bo))
            qFatal("merge failed");
        // The engine's copy is opened from a save, as a writer's is, with the rest taken in as changes.
        doc.emplace(*AutomergeDocument::load(host, *ann.save(), writer('1')));
    }
};

Session& session()
{
    static Session made;
    return made;
}

using Changes = QHash<AutomergeChangeHash, QList<AutomergeChangeHash>>;

// The changes after `heads` as the package encodes them.
Changes encodedOutside(AutomergeDocument& doc, const AutomergeHeads& heads)
{
    return *SharedAutomerge::changes(*doc.encodeChangesSince(heads));
}

// The common history found from the encoded changes, as it was before the walk.
AutomergeHeads commonHistoryEncoded(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b)
{
    const Changes outsideA = encodedOutside(doc, a);
    const Changes outsideB = encodedOutside(doc, b);
    const auto inNeither = [&](const AutomergeChangeHash& hash) { return !outsideA.contains(hash) && !outsideB.contains(hash); };
    QSet<AutomergeChangeHash> boundary;
    for (const auto* side : {&outsideA, &outsideB}) {
        for (const auto& deps : *side) {
            for (const auto& dep : deps) {
                if (inNeither(dep))
                    boundary.insert(dep);
            }
        }
    }
    for (const auto& hash : a.hashes() + b.hashes()) {
        if (inNeither(hash))
            boundary.insert(hash);
    }
    if (boundary.size() < 2)
        return AutomergeHeads(boundary.values());
    QList<AutomergeChangeHash> kept;
    for (const auto& hash : boundary) {
        QSet<AutomergeChangeHash> others = boundary;
        others.remove(hash);
        if (encodedOutside(doc, AutomergeHeads(others.values())).contains(hash))
            kept.append(hash);
    }
    return AutomergeHeads(kept);
}

void commonHistoryBefore(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(commonHistoryEncoded(*s.doc, s.local, s.remote));
}
BENCHMARK(commonHistoryBefore)->Unit(benchmark::kMillisecond);

void commonHistoryAfter(benchmark::State& state)
{
    Session& s = session();
    if (*NativeCollisions::commonHistory(*s.doc, s.local, s.remote) != commonHistoryEncoded(*s.doc, s.local, s.remote))
        state.SkipWithError("the walk and the encoding disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeCollisions::commonHistory(*s.doc, s.local, s.remote));
}
BENCHMARK(commonHistoryAfter)->Unit(benchmark::kMillisecond);

void outsideLocalBefore(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodedOutside(*s.doc, s.local));
}
BENCHMARK(outsideLocalBefore)->Unit(benchmark::kMillisecond);

void outsideLocalAfter(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeHistoryWalk(*s.doc).outside(s.local));
}
BENCHMARK(outsideLocalAfter)->Unit(benchmark::kMillisecond);

void detectAfter(benchmark::State& state)
{
    Session& s = session();
    qsizetype found = 0;
    for (auto _ : state)
        found = NativeCollisions::detect(*s.doc, s.local, s.remote)->size();
    state.counters["collisions"] = double(found);
}
BENCHMARK(detectAfter)->Unit(benchmark::kMillisecond);

// With no collision open, the stale versions search read every line's fields, one crossing a line.
void staleVersionsBefore(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state) {
        const auto lines = NativeSharedScriptModel::elementLines(*s.doc);
        for (const auto& map : *lines)
            benchmark::DoNotOptimize(s.doc->entries(*map));
    }
}
BENCHMARK(staleVersionsBefore)->Unit(benchmark::kMillisecond);

void staleVersionsAfter(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeCollisions::staleVersions(*s.doc, s.local, s.remote));
}
BENCHMARK(staleVersionsAfter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
