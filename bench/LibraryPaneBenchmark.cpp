// A library pane's list of 2,000 scripts, offscreen, as the library window shows it: the list filled from
// empty and drawn, of Recent rows and of the cloud list's rows of scripts shared with the writer (captions,
// the unread dot, Restore on the trashed ones); a moment at which every row's time ("5 min. ago") moves on,
// told to the list and drawn; and the same moment while the list is off screen (another source chosen, the
// window closed).
#include "BenchmarkMain.h"

#include "library/LibraryRowList.h"
#include "library/LibraryRowModel.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QListView>
#include <QStackedWidget>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Scripts = 2'000;

const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Every row changed five minutes before `now`, give or take a minute, so that every time's text moves on in the
// next minute.
QList<LibraryRowModel::Row> recentRows(const QDateTime& now = start)
{
    QList<LibraryRowModel::Row> rows;
    rows.reserve(Scripts);
    for (int i = 0; i < Scripts; ++i) {
        LibraryRowModel::Row row;
        row.id = u"file:/home/writer/Documents/Quirewell/Script %1.qwg"_s.arg(i + 1);
        row.symbol = u"doc.text"_s;
        row.title = u"Script %1 of the lighthouse keeper's long winter"_s.arg(i + 1);
        row.location = NativeScriptStorage::ThisComputer;
        row.modifiedAt = now.addSecs(-5 * 60 - i % 60);
        row.accessibleName = row.title;
        rows.append(row);
    }
    return rows;
}

// Rows of the cloud list shared with the writer: who shared each and its folder; every third unread, every
// fifth in the trash, offering Restore instead of its time.
QList<LibraryRowModel::Row> sharedRows()
{
    QList<LibraryRowModel::Row> rows;
    rows.reserve(Scripts);
    for (int i = 0; i < Scripts; ++i) {
        LibraryRowModel::Row row;
        row.id = u"shared:%1"_s.arg(i + 1);
        row.symbol = u"person.2"_s;
        row.title = u"Script %1 of the lighthouse keeper's long winter"_s.arg(i + 1);
        row.captions = {{u"person.2"_s, u"110 pages, 21000 words"_s},
                        {{}, u"Shared by Ben Okafor"_s},
                        {u"folder"_s, u"Act %1"_s.arg(i % 4 + 1)}};
        row.unread = i % 3 == 0;
        row.offersRestore = i % 5 == 0;
        row.modifiedAt = start.addSecs(-5 * 60 - i % 60);
        row.accessibleName = row.title;
        rows.append(row);
    }
    return rows;
}

struct Pane {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    LibraryRowModel rows{clock};
    QStackedWidget content;
    QListView* list = LibraryRowList::make(content, u"Recent"_s, rows);

    Pane()
    {
        content.resize(900, 640);
        content.setCurrentIndex(0);
        content.show();
        QCoreApplication::processEvents();
    }

    // The list laid out and its visible rows drawn, as the next paint does.
    void draw()
    {
        list->doItemsLayout();
        benchmark::DoNotOptimize(list->viewport()->grab());
    }

    // One minute on: the wake-up comes on the main thread.
    void minuteOn()
    {
        clock->advance(60);
        QCoreApplication::processEvents();
    }

    // Counts the rows the model tells its views changed.
    void countTold(qint64& told)
    {
        QObject::connect(
            &rows, &QAbstractItemModel::dataChanged,
            [&told](const QModelIndex& first, const QModelIndex& last) { told += last.row() - first.row() + 1; });
    }
};

void BM_LibraryPaneFill(benchmark::State& state, QList<LibraryRowModel::Row> (*made)())
{
    Pane pane;
    const QList<LibraryRowModel::Row> rows = made();
    for (auto _ : state) {
        state.PauseTiming();
        pane.rows.setRows({});
        pane.draw();
        state.ResumeTiming();
        pane.rows.setRows(rows);
        pane.draw();
    }
    state.SetItemsProcessed(state.iterations() * Scripts);
}
BENCHMARK_CAPTURE(BM_LibraryPaneFill, recent, [] { return recentRows(); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryPaneFill, shared, sharedRows)->Unit(benchmark::kMillisecond);

void BM_LibraryPaneTimesMoveOn(benchmark::State& state)
{
    Pane pane;
    qint64 told = 0;
    pane.countTold(told);
    for (auto _ : state) {
        state.PauseTiming();
        pane.rows.setRows(recentRows(pane.clock->now()));
        pane.draw();
        told = 0;
        state.ResumeTiming();
        pane.minuteOn();
        pane.draw();
    }
    state.counters["rows_told"] = double(told);
}
// A fixed count: each round first sets the rows again, untimed.
BENCHMARK(BM_LibraryPaneTimesMoveOn)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LibraryPaneTimesMoveOnOffScreen(benchmark::State& state)
{
    Pane pane;
    pane.content.hide();
    QCoreApplication::processEvents();
    qint64 told = 0;
    pane.countTold(told);
    for (auto _ : state) {
        state.PauseTiming();
        pane.rows.setRows(recentRows(pane.clock->now()));
        told = 0;
        state.ResumeTiming();
        pane.minuteOn();
    }
    state.counters["rows_told"] = double(told);
}
BENCHMARK(BM_LibraryPaneTimesMoveOnOffScreen)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
