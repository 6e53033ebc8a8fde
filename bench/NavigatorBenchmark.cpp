// The navigator window's share of the work a letter causes after the writer stops, at 30, 120 and 480
// realistic pages: with its Scenes table on screen, a word typed into an action in the middle of the
// script (and taken away again the next time round) changes that scene's word count, and once the
// analysis lands the table follows. Timed on the main thread, from the navigator hearing of the new
// analysis until its table shows it; the analysis itself is bench_background_work's.
#include "BenchScripts.h"
#include "BenchmarkMain.h"

#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "navigator/NavigatorWindowModel.h"
#include "navigator/NavigatorWindowView.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_NavigatorAfterLetter(benchmark::State& state)
{
    const auto clock = std::make_shared<ManualClock>();
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = clock;
    ScreenplayDocument document(services);
    QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    document.setInitialModel(model);
    ScreenplayElementList elements = model.elements;
    qsizetype typed = elements.size() / 2;
    while (elements[typed].type() != ElementType::Action)
        ++typed;
    const QString text = elements[typed].text();

    NavigatorWindowModel::Services navigatorServices;
    navigatorServices.measures.clock = clock;
    NavigatorWindowModel navigator(document, navigatorServices);
    // Heard first and last of every change: the view's own answer runs between the two.
    QElapsedTimer timer;
    int heard = 0;
    QObject::connect(&navigator, &NavigatorWindowModel::changed, [&] { timer.start(); });
    NavigatorWindowView view(navigator);
    view.resize(1040, 650);
    view.show();
    double elapsed = 0;
    QObject::connect(&navigator, &NavigatorWindowModel::changed, [&] {
        elapsed = double(timer.nsecsElapsed()) / 1e6;
        ++heard;
    });
    const auto analysed = [&](int was) {
        clock->advance(0.25);
        while (heard == was)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    bool wordAdded = false;
    for (auto _ : state) {
        wordAdded = !wordAdded;
        elements[typed].setText(wordAdded ? text + u" again"_s : text);
        const int was = heard;
        document.replaceElements(elements);
        analysed(was);
        state.SetIterationTime(elapsed / 1e3);
    }
    state.SetLabel(QString::number(state.range(0)).toStdString() + " pages");
}
BENCHMARK(BM_NavigatorAfterLetter)->Arg(30)->Arg(120)->Arg(480)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
