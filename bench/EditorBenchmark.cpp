// Typing into the middle of a 120-page script (and of the realistic script at 30, 120 and 480 pages) in the editor: each keystroke's work on the main thread
// (the key, the text, reading it back, tidying, and the document taking the list with its undo step),
// as a median and a 95th percentile, and how much the heap grows per keystroke once the editor has
// settled (undo steps included).
//
// The page count after each keystroke runs off the main thread and is not timed; nor is painting.
// A second case types a character cue into the same script carrying 200 script notes, which move
// with every keystroke typed before them.
//
// Pasting a 120-page script as Fountain text copied from the editor: parsing it into elements, inserting
// them as paragraphs, reading the text back and the document taking the list.
//
// A blink of the caret: what its timer repaints, painted again, in realistic scripts of 30 to 480 pages.
//
// A letter tidied in a shared script of 30 to 480 pages, the tidier alone.
//
// The caret's snapshot that every change from another writer keeps the caret by, with the caret on the last
// line of realistic scripts of 30 to 480 pages, beside finding the line it follows by reading every line from
// the top (`scan_us`, what the snapshot did before).
#include "BenchStatistics.h"
#include "BenchmarkMain.h"
#include "BenchScripts.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTidier.h"
#include "layout/ScreenplayLayoutManager.h"
#include "layout/ScreenplayMeasure.h"
#include "layout/ScreenplayPrintView.h"
#include "layout/ScreenplayPagination.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/ScreenplayClipboard.h"
#include "formats/fountain/NativeFountainWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString actions[] = {
    u"Rain on the window. Mara crosses the kitchen and stops at the door."_s,
    u"He looks up."_s,
    u"The kettle whistles. Nobody moves to take it off the stove, and the sound fills the room."_s,
};
const QString lines[] = {
    u"Not yet."_s,
    u"You said that last week, and the week before, and every week since the boats stopped coming in."_s,
    u"Then it's still true."_s,
    u"Eleven went out. Nine came back."_s,
    u"Count them again."_s,
};
const QString asides[] = {u"(quietly)"_s, u"(beat)"_s, u"(not looking up)"_s};

// Scenes until the laid-out script fills `pages` pages.
QuirewellDocumentModel sampleScript(int pages)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.elements.clear();
    qint64 id = 1;
    int scene = 0;
    auto addScene = [&] {
        ++scene;
        model.elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT %1"_s.arg(scene)));
        model.elements.append(ScreenplayElement(id++, u"action"_s, actions[scene % 3]));
        for (int turn = 0; turn < 8; ++turn) {
            model.elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            model.elements.append(ScreenplayElement(id++, u"parenthetical"_s, asides[(scene + turn) % 3]));
            model.elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn) % 5]));
        }
        model.elements.append(ScreenplayElement(id++, u"transition"_s, u"CUT TO:"_s));
    };
    while (ScreenplayPagination::pageCount(model.elements) < pages)
        addScene();
    while (ScreenplayPrintView(model.elements).pageCount() < pages)
        addScene();
    while (ScreenplayPrintView(model.elements).pageCount() > pages && model.elements.size() > 1)
        model.elements.removeLast();
    return model;
}

// `count` notes spread evenly over the script, each on the first characters of its element.
QList<ScreenplayScriptNote> spreadNotes(const QList<ScreenplayElement>& elements, int count)
{
    QList<ScreenplayScriptNote> notes;
    for (int i = 0; i < count; ++i) {
        const ScreenplayElement& element = elements[qsizetype(i) * elements.size() / count];
        ScreenplayScriptNote note;
        note.setId(u"note-%1"_s.arg(i));
        note.setElementId(element.id());
        note.setLength(std::min<qint64>(4, element.text().size()));
        note.setTitle(u"Note %1"_s.arg(i));
        note.setBody(u"Tighten this; the beat lands too early."_s);
        note.setWriterName(u"Mara Quill"_s);
        note.setCreatedAt(u"2025-01-02T15:04:05Z"_s);
        note.setUpdatedAt(u"2025-01-02T15:04:05Z"_s);
        notes.append(note);
    }
    return notes;
}

struct OpenScript {
    explicit OpenScript(int notes = 0)
        : OpenScript(sampleScript(120), notes)
    {}

    OpenScript(QuirewellDocumentModel model, int notes)
        : controller(services())
    {
        model.notes = spreadNotes(model.elements, notes);
        pages = ScreenplayPrintView(model.elements).pageCount();
        const QString path = folder.filePath(u"Harbour.qwg"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
            std::abort();
        file.close();
        auto opened = QCoro::waitFor(controller.openDocument(path, false));
        if (!opened)
            std::abort();
        document = opened->document;
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(*document);
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true);
        editor->resize(1200, 900);
        editor->show();
        settle();
    }

    static ScreenplayDocumentServices services()
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        return services;
    }

    void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    ScreenplayDocumentController controller;
    ScreenplayDocument* document = nullptr;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    ScreenplayEditorSession session;
    std::unique_ptr<NativeScreenplayEditor> editor;
    int pages = 0;
};

using QwBench::percentile;

// 200 characters typed into a dialogue line in the middle of the script, one key event at a time.
void typeIntoTheMiddle(benchmark::State& state, OpenScript& script)
{
    ScreenplayTextView& view = *script.editor->textView();
    const QString sentence = u"and if the boats come back tomorrow we will count them again together "_s;
    QList<double> times;
    double grownBytes = 0;
    int typed = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A dialogue line near the middle, a different one each round.
        const QList<ScreenplayElement>& elements = script.document->model().elements;
        qsizetype index = elements.size() / 2 + round * 30;
        while (elements[index].type() != ElementType::Dialogue)
            ++index;
        ++round;
        const qint64 id = elements[index].id();
        const ScreenplayTextRange range = *view.rangeForElement(id);
        view.setSelectedRange({range.end() - 1, 0});
        script.settle();
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();

        for (int i = 0; i < 200; ++i) {
            const QChar c = sentence.at(i % sentence.size());
            const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.toLatin1() - 'a'));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(&view, &press);
            times.append(double(timer.nsecsElapsed()) / 1e6);
            // The queued view update and the background page count, untimed.
            state.PauseTiming();
            script.settle();
            state.ResumeTiming();
        }

        state.PauseTiming();
        script.settle();
        malloc_trim(0);
        grownBytes += double(mallinfo2().uordblks) - double(before);
        typed += 200;
        state.ResumeTiming();
    }
    state.counters["pages"] = script.pages;
    state.counters["elements"] = double(script.document->model().elements.size());
    state.counters["keystroke_median_ms"] = percentile(times, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(times, 0.95);
    state.counters["undo_steps"] = double(typed);
    state.counters["heap_growth_per_keystroke_bytes"] = grownBytes / typed;
}

void BM_TypeIntoTheMiddle(benchmark::State& state)
{
    OpenScript script;
    typeIntoTheMiddle(state, script);
}

// The same typing into the realistic script at the length the argument gives in pages: a keystroke
// should cost the same whatever the length of the script. The script is tidied as the application saves
// it, so that the first keystroke rewrites no cue all over the script.
void BM_TypeIntoARealisticScript(benchmark::State& state)
{
    QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    model.elements = ScreenplayTidier().tidy(model.elements);
    OpenScript script(std::move(model), 0);
    typeIntoTheMiddle(state, script);
}

// A character cue typed after a dialogue line in the middle of a script with notes: Return, the
// name, Return. Each key is timed alone and with the view's queued update, which hands the moved notes
// to the text view.
void BM_TypeACueWithNotes(benchmark::State& state)
{
    OpenScript script(int(state.range(0)));
    ScreenplayTextView& view = *script.editor->textView();
    QList<double> keys;
    QList<double> withUpdate;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ScreenplayElement>& elements = script.document->model().elements;
        qsizetype index = elements.size() / 2 + round * 40;
        while (elements[index].type() != ElementType::Dialogue)
            ++index;
        ++round;
        const ScreenplayTextRange range = *view.rangeForElement(elements[index].id());
        view.setSelectedRange({range.end() - 1, 0});
        script.settle();
        state.ResumeTiming();

        const QString cue = u"\rTOMAS\r"_s;
        for (const QChar c : cue) {
            const Qt::Key key = c == u'\r' ? Qt::Key_Return : Qt::Key(Qt::Key_A + (c.toLatin1() - 'A'));
            QKeyEvent press(QEvent::KeyPress, key, c == u'\r' ? Qt::NoModifier : Qt::ShiftModifier, QString(c));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(&view, &press);
            keys.append(double(timer.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
            withUpdate.append(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            script.settle();
            state.ResumeTiming();
        }
    }
    state.counters["pages"] = script.pages;
    state.counters["notes"] = double(script.document->model().notes.size());
    state.counters["keystroke_median_ms"] = percentile(keys, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(keys, 0.95);
    state.counters["keystroke_with_update_p95_ms"] = percentile(withUpdate, 0.95);
}

// The whole script as the editor's own copy, pasted into an empty paragraph in the middle of the script.
void BM_PasteAFountainScript(benchmark::State& state)
{
    OpenScript script;
    ScreenplayTextView& view = *script.editor->textView();
    QuirewellDocumentModel pasted = sampleScript(120);
    pasted.notes.clear();
    const QString text = NativeFountainWriter::text(pasted);
    QList<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(QString::fromLatin1(ScreenplayClipboard::pasteboardType), text.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        const QList<ScreenplayElement>& elements = script.document->model().elements;
        const ScreenplayTextRange range = *view.rangeForElement(elements[elements.size() / 2].id());
        view.setSelectedRange({range.end() - 1, 0});
        view.insertNewline();
        script.settle();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        view.paste();
        times.append(double(timer.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        script.settle();
        state.ResumeTiming();
    }
    state.counters["pasted_elements"] = double(pasted.elements.size());
    state.counters["paste_median_ms"] = percentile(times, 0.5);
    state.counters["paste_max_ms"] = *std::max_element(times.cbegin(), times.cend());
}

// What a blink of the caret repaints, found from the paints of the caret's own timer, then painted again
// and again: the cost of one blink, in a realistic script of 30, 120 and 480 pages with the caret in its
// middle.
class BlinkPaints : public QObject {
public:
    QRegion region;
    bool collecting = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (collecting && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

void BM_CaretBlink(benchmark::State& state)
{
    QTemporaryDir folder;
    ScreenplayDocumentController controller(OpenScript::services());
    const QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
        std::abort();
    file.close();
    auto opened = QCoro::waitFor(controller.openDocument(path, false));
    if (!opened)
        std::abort();
    ScreenplayDocumentEditorAdapter adapter(*opened->document);
    ScreenplayEditorSession session;
    NativeScreenplayEditor editor(adapter, session, true);
    editor.resize(1200, 900);
    editor.show();
    editor.activateWindow();
    ScreenplayTextView& view = *editor.textView();
    view.setFocus();
    const auto settle = [] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };
    settle();
    const QList<ScreenplayElement>& elements = opened->document->model().elements;
    view.goToElement(elements[elements.size() / 2].id(), true);
    // The whole script laid out and counted, and what that repaints painted.
    QElapsedTimer waited;
    waited.start();
    while (!view.layoutManager()->isComplete() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    waited.restart();
    while (waited.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();

    // Two blinks' worth of the timer's paints, with nothing else going on.
    BlinkPaints paints;
    view.viewport()->installEventFilter(&paints);
    paints.collecting = true;
    waited.restart();
    while (waited.elapsed() < 1200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    paints.collecting = false;
    if (paints.region.isEmpty()) {
        state.SkipWithError("the caret did not blink");
        return;
    }
    for (auto _ : state)
        view.viewport()->repaint(paints.region);
    const QRect bounds = paints.region.boundingRect();
    qint64 area = 0;
    for (const QRect& rect : paints.region)
        area += qint64(rect.width()) * rect.height();
    state.counters["elements"] = double(elements.size());
    state.counters["blink_pixels"] = double(area);
    state.counters["blink_width"] = bounds.width();
    state.counters["blink_height"] = bounds.height();
}

void BM_CaretSnapshotAtTheEnd(benchmark::State& state)
{
    const QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    ScreenplayTextView view;
    ScreenplayEditorText::fill(*view.document(), model.elements);
    const qsizetype end = view.textLength();
    view.setSelectedRange({end, 0});
    for (auto _ : state)
        benchmark::DoNotOptimize(view.selectionSnapshot());
    const qint64 anchor = model.elements.last().id();
    QElapsedTimer timer;
    timer.start();
    constexpr int scans = 50;
    for (int i = 0; i < scans; ++i)
        benchmark::DoNotOptimize(view.rangeForElement(anchor));
    state.counters["scan_us"] = double(timer.nsecsElapsed()) / scans / 1000.0;
    state.counters["elements"] = double(model.elements.size());
}

// What a shared script's tidier does at each letter typed into the middle line of the realistic script at
// the length the argument gives in pages: it tidies only what the writer changed (the shown lines are the
// shared document's), so a letter should cost the same whatever the length of the script.
void BM_TidyALetterInASharedScript(benchmark::State& state)
{
    QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    ScreenplayElementList shown = ScreenplayTidier().tidy(model.elements);
    ScreenplayTidier tidier;
    tidier.setOnlyChanges(true);
    tidier.adopt(shown);
    shown = tidier.tidy(shown);
    const qsizetype middle = shown.size() / 2;
    const QString text = shown.at(middle).text();
    // The letter typed and taken back in turn, so that the line keeps its length.
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        ScreenplayElement line = shown.at(middle);
        line.setText(typed ? text + u'a' : text);
        shown.replace(middle, line);
        shown = tidier.tidy(shown);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["elements"] = double(shown.size());
}

} // namespace

BENCHMARK(BM_TidyALetterInASharedScript)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretSnapshotAtTheEnd)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretBlink)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeIntoARealisticScript)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(3);
// Without notes as the baseline, and with 200.
BENCHMARK(BM_TypeACueWithNotes)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PasteAFountainScript)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
