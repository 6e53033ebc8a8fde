// An open document with a 120-page script (3,350 elements): opening it from its file, one
// keystroke through the edit path, and a save from a snapshot.
//
// Until the editor exists, "opened" means a built document with its model read and its pages and words
// measured, not a painted first page.
#include "BenchmarkMain.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

ScreenplayDocumentServices services()
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    return services;
}

struct ScriptOnDisk {
    ScriptOnDisk()
    {
        path = folder.filePath(u"Harbour.qwg"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QwBench::harbourScript().encoded(&ScreenplayMeasure::oneOffStats).value()) < 0)
            std::abort();
    }
    QTemporaryDir folder;
    QString path;
};

ScreenplayDocument* openMeasured(ScreenplayDocumentController& controller, const QString& path)
{
    auto opened = QCoro::waitFor(controller.openDocument(path, false));
    if (!opened)
        std::abort();
    ScreenplayDocument* document = opened->document;
    document->counts().recountSoon();
    while (document->counts().isRecounting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return document;
}

void BM_OpenDocument(benchmark::State& state)
{
    ScriptOnDisk script;
    ScreenplayDocumentController controller(services());
    qint64 pages = 0;
    for (auto _ : state) {
        ScreenplayDocument* document = openMeasured(controller, script.path);
        pages = document->model().stats.pages;
        state.PauseTiming();
        document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
}

// One typed character in the middle of the script, with its undo step, stamp and measurement.
void BM_Keystroke(benchmark::State& state)
{
    ScriptOnDisk script;
    ScreenplayDocumentController controller(services());
    ScreenplayDocument* document = openMeasured(controller, script.path);
    QList<ScreenplayElement> elements = document->model().elements;
    ScreenplayElement& typedInto = elements[2500];
    for (auto _ : state) {
        typedInto.setText(typedInto.text() + u'x');
        document->replaceElements(elements);
    }
}

// The main thread's part of a save is only the snapshot; this times the whole save to the disk.
void BM_SaveDocument(benchmark::State& state)
{
    ScriptOnDisk script;
    ScreenplayDocumentController controller(services());
    ScreenplayDocument* document = openMeasured(controller, script.path);
    for (auto _ : state) {
        auto saved =
            QCoro::waitFor(document->save(script.path, document->fileType(), ScreenplayDocument::SaveOperation::Save));
        if (!saved)
            std::abort();
    }
}

} // namespace

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
