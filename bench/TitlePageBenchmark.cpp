// Typing into a title-page field while the title page holds a 5 MB image: each keystroke goes to the
// document (an undoable edit of the whole title page), comes back as a change, and the editor brings
// every field, the image and the toolbar up to date and repaints. Timed per keystroke, with the repaint,
// as a median and a 95th percentile of the wall clock and of the main thread's CPU time; the image must
// not be decoded again.
#include "BenchStatistics.h"
#include "BenchmarkMain.h"

#include "document/ScreenplayDocument.h"
#include "layout/TitlePageImageData.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/TitlePageEditorModel.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePagePageView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A noisy picture compresses badly, so its PNG file is about 5 MB.
QByteArray fiveMegabytePng()
{
    QImage image(1300, 1300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

// The main thread's own CPU time, which a busy machine does not inflate as it does the wall clock.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

using QwBench::percentile;

// With `wholeWindow` every keystroke repaints the whole window; otherwise the field typed in, which is
// what a keystroke changes on screen. (The platform's own repaint waits for its next frame, after the
// timed span, so each variant paints explicitly.)
void typeBesideAFiveMegabyteImage(benchmark::State& state, bool wholeWindow)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(QuirewellDocumentModel::blank(u"Harbour"_s));
    const QByteArray png = fiveMegabytePng();
    TitlePageEditorView view(document);
    view.resize(760, 900);
    view.model().insertImage(png, u"poster.png"_s);
    view.show();
    QCoreApplication::processEvents();
    const int decodes = view.model().imageDecodeCount();
    InlineTitlePageField* field = view.page().field(u"source"_s);
    field->setFocus();
    QCoreApplication::processEvents();

    const QString sentence = u"based on the harbour stories told by the night watch "_s;
    QList<double> totals;
    QList<double> cpu;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const QChar c = sentence.at(i % sentence.size());
            const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.toLatin1() - 'a'));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            QApplication::sendEvent(field, &press);
            QCoreApplication::sendPostedEvents();
            if (wholeWindow)
                view.repaint();
            else
                field->viewport()->repaint();
            QCoreApplication::processEvents();
            totals.append(double(timer.nsecsElapsed()) / 1e6);
            cpu.append(threadCpuMs() - cpuStart);
        }
    }
    if (view.model().imageDecodeCount() != decodes)
        std::abort();
    state.counters["image_mb"] = double(png.size()) / 1e6;
    state.counters["keystroke_median_ms"] = percentile(totals, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(totals, 0.95);
    state.counters["keystroke_max_ms"] = percentile(totals, 1);
    state.counters["keystroke_cpu_median_ms"] = percentile(cpu, 0.5);
    state.counters["keystroke_cpu_p95_ms"] = percentile(cpu, 0.95);
}

void BM_TitlePageFieldKeystrokeRepaintingTheField(benchmark::State& state)
{
    typeBesideAFiveMegabyteImage(state, false);
}

void BM_TitlePageFieldKeystrokeRepaintingTheWholeWindow(benchmark::State& state)
{
    typeBesideAFiveMegabyteImage(state, true);
}

} // namespace

BENCHMARK(BM_TitlePageFieldKeystrokeRepaintingTheField)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TitlePageFieldKeystrokeRepaintingTheWholeWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
