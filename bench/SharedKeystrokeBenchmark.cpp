// A letter typed into a shared script the whole way through its binding, in process, offscreen: the
// document's edit, the binding's local change and send, the engine's edit, the landing and the drawing
// of the engine's lines back into the document. The realistic script at 30, 120 and 480 pages. Reports
// the main thread's CPU per keystroke (what the writer's window pays; the engine works on its own
// thread) and the wall time until the keystroke is drawn back, medians.

#include "BenchScripts.h"
#include "BenchStatistics.h"
#include "BenchmarkMain.h"
#include "SharedBenchEngine.h"
#include "support/SharedStorageSupport.h"

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/binding/NativeSharedEngineEditing.h"

#include <QCoro/QCoroTask>

#include <QApplication>
#include <QElapsedTimer>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_TypeIntoASharedScript(benchmark::State& state)
{
    const QwBench::HeldEngine held =
        QwBench::heldEngine(QwBench::realisticScript(int(state.range(0))), u"bench-keystroke"_s);
    const std::shared_ptr<NativeSharedDocumentEngine>& engine = held.engine;
    {
        auto editing = std::make_shared<NativeSharedEngineEditing>(engine);
        ScreenplayDocument document{ScreenplayDocumentServices{}};
        document.setInitialModel(held.model);
        auto binding = std::make_shared<NativeSharedEditorBinding>(
            editing, nullptr, &document, QCoro::waitFor(engine->heads()), document.undoStack());
        shareEditable(document, binding);
        const auto drawn = [&] {
            return !binding->inFlight() && !binding->hasUnsent() && binding->latest().serial >= binding->landedSerial()
                && binding->renderedHeads() == binding->latest().heads;
        };
        // Types into the middle line that has text.
        qsizetype at = document.model().elements.size() / 2;
        while (document.model().elements.at(at).text().isEmpty())
            ++at;
        QList<double> cpu;
        QList<double> wall;
        int typed = 0;
        for (auto _ : state) {
            ScreenplayElementList next = document.model().elements;
            ScreenplayElement line = next.at(at);
            qsizetype location = 0;
            for (qsizetype i = 0; i < at; ++i)
                location += next.at(i).text().size() + 1;
            line.setText(line.text() + QChar(u'a' + char16_t(typed++ % 26)));
            next.replace(at, line);
            const EditedRange range{location + line.text().size() - 1, 1};
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadMilliseconds();
            document.replaceElements(next, range, UndoJoin::ContinuesTyping);
            while (!drawn())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            cpu.append(threadMilliseconds() - cpuStart);
            wall.append(double(clock.nsecsElapsed()) / 1e6);
        }
        if (document.model().elements.at(at).text().size() < typed)
            qFatal("the keystrokes did not stay in the document");
        state.counters["cpu_median_ms"] = QwBench::percentile(cpu, 0.5);
        state.counters["cpu_min_ms"] = QwBench::percentile(cpu, 0.0);
        state.counters["wall_median_ms"] = QwBench::percentile(wall, 0.5);
        QCoro::waitFor(binding->dispose());
        document.setStorage(nullptr);
    }
    QCoro::waitFor(engine->close());
}
BENCHMARK(BM_TypeIntoASharedScript)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
