// Opening a 120-page script (3,350 elements) from its file through the document controller until the
// first page is painted in its window: reading and decoding the file, building the document, making and
// showing the document window with its editor, and drawing the editor's first page into an image.
// Reported as the median and the slowest of the timed opens.
#include "BenchmarkMain.h"
#include "editor/NativeScreenplayEditor.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

ScreenplayDocumentServices services()
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
    return services;
}

void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Whether the picture holds ink: a page drawn with its text, not an empty view.
bool holdsText(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(line[x]) < 96;
    }
    return dark > 200;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The argument is the script: 0 the evenly written 120-page harbour script, otherwise the varied script at that
// many pages.
void BM_OpenToFirstPaintedPage(benchmark::State& state)
{
    const QuirewellDocumentModel script =
        state.range(0) == 0 ? QwBench::harbourScript() : QwBench::realisticScript(int(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
        std::abort();
    file.close();

    ScreenplayDocumentController controller(services());
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto opening = controller.openDocument(path, true);
        auto opened = QCoro::waitFor(std::move(opening));
        if (!opened || opened->alreadyOpen || opened->document->windows().main().isEmpty())
            std::abort();
        auto* window = qobject_cast<ScreenplayDocumentWindow*>(opened->document->windows().main().constFirst());
        if (!window || !window->isVisible())
            std::abort();
        QWidget* editor = window->editor();
        QImage page(editor->size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::transparent);
        editor->render(&page);
        times.append(double(timer.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        if (!holdsText(page))
            std::abort();
        opened->document->close(); // the controller lets it go
        settle();
        state.ResumeTiming();
    }
    state.counters["elements"] = double(script.elements.size());
    state.counters["open_to_first_page_median_ms"] = median(times);
    state.counters["open_to_first_page_max_ms"] = *std::max_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_OpenToFirstPaintedPage)
    ->Arg(0)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
