// What the shared engine spends per reported change on the lines the editor shows, in a 120-page script
// (3,000 lines): reading one keystroke's patches into a touch, updating the shown lines from it (most of
// it is reading the line's map and text back through the package), a whole rebuild (what a change the
// lines cannot follow costs), and the copy kept at the rendered heads.
#include "BenchmarkMain.h"

#include "automerge/AutomergeHost.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLines.h"
#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int elementCount = 3000;

std::optional<NativeObjectIdentity> identity(const AutomergeObjectId& object)
{
    return SharedAutomerge::identity(object);
}

QList<ScreenplayElement> benchLines()
{
    QList<ScreenplayElement> lines;
    for (int i = 0; i < elementCount; ++i)
        lines.append(
            ScreenplayElement(i + 1, u"action"_s, u"Line %1: Rain runs down the window while Mara waits."_s.arg(i)));
    return lines;
}

AutomergeDocument created(const QList<ScreenplayElement>& lines)
{
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"Bench"_s, QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    model.elements = lines;
    auto doc = NativeSharedScriptModel::create(model, u"user"_s, {}, AutomergeActorId::fromHex(u"a1"_s.repeated(16)),
                                               QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    if (!doc)
        qFatal("create failed: %s", qPrintable(sharedModelErrorText(doc.error())));
    return std::move(*doc);
}

// One character typed at the start of line `at`: the patches of its change.
QList<AutomergePatch> keystroke(AutomergeDocument& doc, QList<ScreenplayElement>& lines, int at)
{
    QList<ScreenplayElement> after = lines;
    after[at].setText(u"x"_s + after[at].text());
    auto made = SharedAutomerge::change(
        doc, *doc.heads(), nullptr, [&](AutomergeDocument& working, const NativeChangeAt& where) -> SharedResult<void> {
            auto done = NativeSharedEditBodies::elements(working, where, lines, after, std::nullopt, std::nullopt,
                                                         false, [] { return quint64(1); });
            if (!done)
                return std::unexpected(done.error());
            return {};
        });
    if (!made)
        qFatal("edit failed: %s", qPrintable(sharedModelErrorText(made.error())));
    lines = after;
    return made->patches;
}

void updateAfterKeystroke(benchmark::State& state)
{
    // Held through the run, so that no timed round makes the thread's host afresh.
    const auto heldHost = AutomergeHost::forThisThread();
    QList<ScreenplayElement> lines = benchLines();
    AutomergeDocument doc = created(lines);
    ShownLines shown;
    if (!shown.rebuild(doc, identity))
        qFatal("rebuild failed");
    int k = 0;
    for (auto _ : state) {
        const QList<AutomergePatch> patches = keystroke(doc, lines, (k++ * 7) % elementCount);
        QElapsedTimer timer;
        timer.start();
        auto changed = shown.update(doc, PatchTouch(patches, identity));
        if (!changed || changed->size() != 1)
            qFatal("the keystroke was not followed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
void touchOnly(benchmark::State& state)
{
    // Held through the run, so that no timed round makes the thread's host afresh.
    const auto heldHost = AutomergeHost::forThisThread();
    QList<ScreenplayElement> lines = benchLines();
    AutomergeDocument doc = created(lines);
    int k = 0;
    for (auto _ : state) {
        const QList<AutomergePatch> patches = keystroke(doc, lines, (k++ * 7) % elementCount);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(PatchTouch(patches, identity));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(touchOnly)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(updateAfterKeystroke)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void rebuild(benchmark::State& state)
{
    // Held through the run, so that no timed round makes the thread's host afresh.
    const auto heldHost = AutomergeHost::forThisThread();
    AutomergeDocument doc = created(benchLines());
    for (auto _ : state) {
        ShownLines shown;
        benchmark::DoNotOptimize(shown.rebuild(doc, identity));
    }
}
BENCHMARK(rebuild)->Unit(benchmark::kMillisecond);

// The copy the engine keeps after each reported change, with 300 keystrokes of history.
void keepRendered(benchmark::State& state)
{
    // Held through the run, so that no timed round makes the thread's host afresh.
    const auto heldHost = AutomergeHost::forThisThread();
    QList<ScreenplayElement> lines = benchLines();
    AutomergeDocument doc = created(lines);
    for (int k = 0; k < 300; ++k)
        keystroke(doc, lines, (k * 7) % elementCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.fork());
}
BENCHMARK(keepRendered)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
