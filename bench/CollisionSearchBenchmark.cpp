// The search for lines two writers rewrote at once, as each incoming change runs it once work has
// waited: a 10-page shared script with 20,000 changes by eight writers behind it, then two writers ~20
// changes apart (each rewrites line 50), and a row as a writer sends it (Bo types into one line while
// Ann types into another). commonHistory before (the changes after each side read from the package's
// encoding of everything after it, which scans the whole history) and after (the history walked by
// change metadata from the heads down, as far as the two branches reach); detect before (what each side
// deleted from the package's diffs from the common history, which rebuild the document at those heads)
// and after (from the operations of each side's own changes, the diffs only for a line both sides may
// have rewritten); the stale versions search reading every line's choice, text and versions in one
// crossing, and reading only the lines whose texts the remote side's changes touched.
#include "BenchmarkMain.h"

#include "automerge/AutomergeHost.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeCollisions.h"
#include "shared/authorship/NativeHistoryWalk.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeValues.h"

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
    std::optional<AutomergeDocument> rowDoc;
    AutomergeHeads rowLocal;
    AutomergeHeads rowRemote;

    Session()
    {
        QuirewellDocumentModel model =
            QuirewellDocumentModel::blank(u"Bench"_s, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
        for (int i = 0; i < lineCount; ++i)
            model.elements.append(
                ScreenplayElement(i + 1, u"action"_s, u"Line %1: rain runs down the glass while Mara waits."_s.arg(i)));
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

        // A row: Bo's two keystrokes' changes in line 20 meet Ann's one in line 10.
        AutomergeDocument annRow = *ann.fork(writer('1'));
        AutomergeDocument boRow = *ann.fork(writer('9'));
        (void)annRow.splice(texts[10], 0, 0, u"A"_s);
        (void)annRow.commit();
        for (const QString& typed : {u"B"_s, u"o"_s}) {
            (void)boRow.splice(texts[20], 0, 0, typed);
            (void)boRow.commit();
        }
        rowLocal = *annRow.heads();
        rowRemote = *boRow.heads();
        if (!annRow.merge(boRow))
            qFatal("merge failed");
        rowDoc.emplace(*AutomergeDocument::load(host, *annRow.save(), writer('1')));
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
    const auto inNeither = [&](const AutomergeChangeHash& hash) {
        return !outsideA.contains(hash) && !outsideB.contains(hash);
    };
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

// What each side deleted, per object, from the package's diff between two heads.
QHash<AutomergeObjectId, qint64> diffedDeletions(AutomergeDocument& doc, const AutomergeHeads& from,
                                                 const AutomergeHeads& to)
{
    QHash<AutomergeObjectId, qint64> counts;
    const auto patches = doc.diff(from, to);
    for (const AutomergePatch& patch : *patches) {
        if (patch.action == AutomergePatch::Action::Delete && std::holds_alternative<qint64>(patch.prop))
            counts[patch.object] += patch.length;
        else if (patch.action == AutomergePatch::Action::SpliceText)
            counts[patch.object] += 0;
    }
    return counts;
}

// The search as it was: both sides' deletions from the diffs, then the three texts of each line both
// sides touched.
qsizetype detectByDiffs(AutomergeDocument& doc, const AutomergeHeads& local, const AutomergeHeads& remote)
{
    const AutomergeHeads base = *NativeCollisions::commonHistory(doc, local, remote);
    if (base == local || base == remote)
        return 0;
    const auto mine = diffedDeletions(doc, base, local);
    const auto theirs = diffedDeletions(doc, base, remote);
    QSet<AutomergeObjectId> candidates;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        if (theirs.contains(it.key()))
            candidates.insert(it.key());
    }
    qsizetype found = 0;
    const auto lines = NativeSharedScriptModel::elementLines(doc);
    for (const auto& map : *lines) {
        if (candidates.isEmpty())
            break;
        const auto text =
            SharedAutomergeValues::objectOf(doc.entries(*map)->value(u"text"_s), AutomergeObjectType::Text);
        if (!text || !candidates.remove(*text))
            continue;
        const QString ancestor = *doc.text(*text, base);
        const double n = double(ancestor.size());
        if (*doc.text(*text, local) != *doc.text(*text, remote) && mine.value(*text) / n > 0.5
            && theirs.value(*text) / n > 0.5)
            ++found;
    }
    return found;
}

void detect(benchmark::State& state, bool byDiffs, bool row)
{
    Session& s = session();
    AutomergeDocument& doc = row ? *s.rowDoc : *s.doc;
    const AutomergeHeads& local = row ? s.rowLocal : s.local;
    const AutomergeHeads& remote = row ? s.rowRemote : s.remote;
    const qsizetype expected = row ? 0 : 1;
    if (detectByDiffs(doc, local, remote) != expected
        || NativeCollisions::detect(doc, local, remote)->size() != expected)
        state.SkipWithError("the searches disagree");
    for (auto _ : state) {
        if (byDiffs)
            benchmark::DoNotOptimize(detectByDiffs(doc, local, remote));
        else
            benchmark::DoNotOptimize(NativeCollisions::detect(doc, local, remote));
    }
    state.counters["collisions"] = double(expected);
}
BENCHMARK_CAPTURE(detect, beforeTwentyChangesApart, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detect, afterTwentyChangesApart, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detect, beforeARow, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detect, afterARow, false, true)->Unit(benchmark::kMillisecond);

// With no collision open, the stale versions search read every line's choice, text and versions in
// one crossing.
void staleVersions(benchmark::State& state, bool everyLine, bool row)
{
    Session& s = session();
    AutomergeDocument& doc = row ? *s.rowDoc : *s.doc;
    const AutomergeHeads& local = row ? s.rowLocal : s.local;
    const AutomergeHeads& remote = row ? s.rowRemote : s.remote;
    const AutomergeObjectId list = *NativeSharedScriptModel::elementList(doc);
    for (auto _ : state) {
        if (everyLine)
            benchmark::DoNotOptimize(doc.itemFields(list, {u"chosen"_s, u"text"_s, u"versions"_s}));
        else
            benchmark::DoNotOptimize(NativeCollisions::staleVersions(doc, local, remote));
    }
}
BENCHMARK_CAPTURE(staleVersions, beforeTwentyChangesApart, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(staleVersions, afterTwentyChangesApart, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(staleVersions, beforeARow, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(staleVersions, afterARow, false, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
