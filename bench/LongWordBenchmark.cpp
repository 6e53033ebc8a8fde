// A script whose action element holds one unbroken word of 1 or 10 million characters (no space, no
// hyphen: no place to break a line but anywhere), between ordinary elements. Opened through the document
// controller until its window's editor has painted its first page, then typed into beside the long word:
// each keystroke's work on the main thread (the key and everything it queued), as a median and a 95th
// percentile, in the action element just before it; and the word pasted into a short script.
#include "BenchStatistics.h"
#include "BenchmarkMain.h"
#include "BenchScripts.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThreadPool>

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

// Lets work queued off and on the main thread run out.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

constexpr qint64 beforeID = 2;

// Scene, action, the long word, action, character, dialogue.
QString writeScript(const QTemporaryDir& folder, qsizetype wordLength)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Long Word"_s);
    model.elements = {
        ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT"_s),
        ScreenplayElement(beforeID, u"action"_s, u"Rain on the window."_s),
        ScreenplayElement(3, u"action"_s, QString(wordLength, u'x')),
        ScreenplayElement(4, u"action"_s, u"Mara crosses the kitchen and stops at the door."_s),
        ScreenplayElement(5, u"character"_s, u"MARA"_s),
        ScreenplayElement(6, u"dialogue"_s, u"Count them again."_s),
    };
    const QString path = folder.filePath(u"LongWord.qwg"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
        std::abort();
    return path;
}

struct Opened {
    ScreenplayDocument* document = nullptr;
    ScreenplayDocumentWindow* window = nullptr;
};

Opened openAndPaint(ScreenplayDocumentController& controller, const QString& path)
{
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
    return {opened->document, window};
}

using QwBench::percentile;

void BM_OpenScriptWithALongWord(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeScript(folder, state.range(0));
    ScreenplayDocumentController controller(services());
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Opened opened = openAndPaint(controller, path);
        times.append(double(timer.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        opened.document->close();
        settle();
        state.ResumeTiming();
    }
    state.counters["word_chars"] = double(state.range(0));
    state.counters["open_to_first_page_median_ms"] = percentile(times, 0.5);
    state.counters["open_to_first_page_max_ms"] = *std::max_element(times.begin(), times.end());
}

void BM_TypeBesideALongWord(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeScript(folder, state.range(0));
    ScreenplayDocumentController controller(services());
    const Opened opened = openAndPaint(controller, path);
    ScreenplayTextView& view = *opened.window->editor()->textView();
    // The word's lines are broken between turns of the event loop; the keys are timed once they are
    // all there (until then a keystroke may wait for one slice of that work as well).
    while (!view.layoutManager()->isComplete())
        QCoreApplication::processEvents();
    settle();

    const QString sentence = u"and the boats come back "_s;
    QList<double> keys;
    for (auto _ : state) {
        state.PauseTiming();
        const ScreenplayTextRange range = *view.rangeForElement(beforeID);
        view.setSelectedRange({range.end() - 1, 0}); // the end of its text, before its paragraph end
        settle();
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i) {
            const QChar c = sentence.at(i % sentence.size());
            const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.toLatin1() - 'a'));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(&view, &press);
            QCoreApplication::sendPostedEvents();
            keys.append(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
    }
    state.counters["word_chars"] = double(state.range(0));
    state.counters["keystroke_median_ms"] = percentile(keys, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(keys, 0.95);
    opened.document->close();
    settle();
}

// Pasting the word into a short script: the paste and what it queued on the main thread, until the
// window takes keys again.
void BM_PasteALongWord(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeScript(folder, 8);
    ScreenplayDocumentController controller(services());
    QGuiApplication::clipboard()->setText(QString(state.range(0), u'p'));
    QList<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const Opened opened = openAndPaint(controller, path);
        ScreenplayTextView& view = *opened.window->editor()->textView();
        const ScreenplayTextRange range = *view.rangeForElement(beforeID);
        view.setSelectedRange({range.end() - 1, 0});
        settle();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        view.paste();
        QCoreApplication::sendPostedEvents();
        times.append(double(timer.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        if (view.document()->characterCount() < state.range(0))
            std::abort();
        opened.document->close(); // unsaved: the benchmark's documents have no questions to ask
        settle();
        state.ResumeTiming();
    }
    state.counters["word_chars"] = double(state.range(0));
    state.counters["paste_median_ms"] = percentile(times, 0.5);
    state.counters["paste_max_ms"] = *std::max_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_OpenScriptWithALongWord)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteALongWord)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TypeBesideALongWord)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
