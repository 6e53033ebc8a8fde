// Typing into the middle of a 120-page script (and of the realistic script at 30, 120 and 480 pages) in a whole script window: toolbar, notices, scene outline
// strip with its timeline, ruler, editor, status bar and the navigator window open beside it. Each
// keystroke's work on the main thread (the key, the editor, the document taking the edit, and everything
// in the window that follows the document and the editor session) as a median and a 95th percentile.
//
// The key event and everything it queued on the main thread are timed, the repaint included; work that
// runs later (the page count off the main thread, the metrics' quarter-second wait and analysis) runs
// between keystrokes untimed. The editor alone, typed the same way, is the baseline.
#include "BenchStatistics.h"
#include "BenchmarkMain.h"
#include "BenchScripts.h"

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTidier.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"
#include "window/ScreenplayNavigatorWindows.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "platform/Defaults.h"
#include "window/ScreenplayWindowServices.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowContent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

struct OpenWindow {
    // Without `withWindow` the script opens without a window of its own.
    explicit OpenWindow(bool withWindow = true, const QuirewellDocumentModel& model = QwBench::harbourScript())
        : controller(services(windowServices))
    {
        windowServices->navigatorWindow = [this](ScreenplayDocument& script) {
            return ScreenplayNavigatorWindows::make(script, &insights, &commands);
        };
        windowServices->commands = &commands;
        const QString path = folder.filePath(u"Harbour.qwg"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
            std::abort();
        file.close();
        auto opened = QCoro::waitFor(controller.openDocument(path, withWindow));
        if (!opened)
            std::abort();
        document = opened->document;
        if (!withWindow)
            return;
        window = qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().first());
        if (!window)
            std::abort();
        window->resize(1400, 900);
        window->show();
        ScreenplayEditorSession& session = *window->editorSession();
        session.setShowsRuler(true);
        session.setShowsSceneStrip(true);
        commands.post(QString::fromLatin1(ScreenplayWindowCommands::toggleNavigator), document);
        settle();
        if (!window->content()->ruler() || !window->content()->sceneStrip()
            || !document->windows().reading(ScriptWindows::Reading::Navigator))
            std::abort();
    }

    static ScreenplayDocumentServices services(const std::shared_ptr<ScreenplayWindowServices>& windowServices)
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(windowServices);
        services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        return services;
    }

    // Lets the background page count, the metrics' wait and painting run out.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    QTemporaryDir folder;
    // The navigator's insights switch, on, as a writer's is by default.
    Defaults defaults{folder.filePath(u"defaults.ini"_s)};
    NativeIntelligencePreferences insights{defaults};
    // The window-command centre its windows answer, as the application's assembly holds one.
    ScreenplayWindowCommands commands;
    std::shared_ptr<ScreenplayWindowServices> windowServices = std::make_shared<ScreenplayWindowServices>();
    ScreenplayDocumentController controller;
    ScreenplayDocument* document = nullptr;
    ScreenplayDocumentWindow* window = nullptr;
};

using QwBench::percentile;

// 100 characters typed into a dialogue line in the middle of the script, one key event at a time: the
// key itself, and what it queued on the main thread (the editor's view update, the window's followers,
// the repaint), timed apart.
void typeIntoTheMiddle(benchmark::State& state, ScreenplayDocument& document, ScreenplayTextView& view,
                       const std::function<void()>& settle)
{
    const QString sentence = u"and if the boats come back tomorrow we will count them again together "_s;
    QList<double> keys;
    QList<double> totals;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ScreenplayElement>& elements = document.model().elements;
        qsizetype index = elements.size() / 2 + round * 40;
        while (elements[index].type() != ElementType::Dialogue)
            ++index;
        ++round;
        const ScreenplayTextRange range = *view.rangeForElement(elements[index].id());
        view.setSelectedRange({range.end() - 1, 0});
        settle();
        state.ResumeTiming();

        for (int i = 0; i < 100; ++i) {
            const QChar c = sentence.at(i % sentence.size());
            const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.toLatin1() - 'a'));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(&view, &press);
            keys.append(double(timer.nsecsElapsed()) / 1e6);
            QCoreApplication::sendPostedEvents();
            totals.append(double(timer.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.counters["elements"] = double(document.model().elements.size());
    state.counters["key_median_ms"] = percentile(keys, 0.5);
    state.counters["key_p95_ms"] = percentile(keys, 0.95);
    state.counters["keystroke_median_ms"] = percentile(totals, 0.5);
    state.counters["keystroke_p95_ms"] = percentile(totals, 0.95);
}

void BM_TypeIntoAWholeWindow(benchmark::State& state)
{
    OpenWindow open;
    typeIntoTheMiddle(state, *open.document, *open.window->editor()->textView(), [&] { open.settle(); });
}

// The same script and typing in the editor alone, without the window around it: the baseline.
void BM_TypeIntoTheEditorAlone(benchmark::State& state)
{
    OpenWindow open(false);
    ScreenplayDocumentEditorAdapter adapter(*open.document);
    ScreenplayEditorSession session;
    NativeScreenplayEditor editor(adapter, session, true);
    editor.resize(1400, 900);
    editor.show();
    open.settle();
    typeIntoTheMiddle(state, *open.document, *editor.textView(), [&] { open.settle(); });
}

// The realistic script as the application saves it: tidied, every character cue with its continuation
// mark, so that the first keystroke rewrites no cue all over the script.
QuirewellDocumentModel tidiedRealisticScript(int pages)
{
    QuirewellDocumentModel model = QwBench::realisticScript(pages);
    model.elements = ScreenplayTidier().tidy(model.elements);
    return model;
}

// The realistic script at the length the argument gives in pages, in a whole window and in the editor
// alone: a keystroke should cost the same whatever the length of the script.
void BM_TypeIntoARealisticWindow(benchmark::State& state)
{
    OpenWindow open(true, tidiedRealisticScript(int(state.range(0))));
    typeIntoTheMiddle(state, *open.document, *open.window->editor()->textView(), [&] { open.settle(); });
}

void BM_TypeIntoARealisticEditor(benchmark::State& state)
{
    OpenWindow open(false, tidiedRealisticScript(int(state.range(0))));
    ScreenplayDocumentEditorAdapter adapter(*open.document);
    ScreenplayEditorSession session;
    NativeScreenplayEditor editor(adapter, session, true);
    editor.resize(1400, 900);
    editor.show();
    open.settle();
    typeIntoTheMiddle(state, *open.document, *editor.textView(), [&] { open.settle(); });
}

} // namespace

BENCHMARK(BM_TypeIntoAWholeWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeIntoTheEditorAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeIntoARealisticWindow)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeIntoARealisticEditor)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
