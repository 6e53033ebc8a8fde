// The engine's snapshot of an open cloud script on the GUI thread: the window's 120-page script copied out
// together with its count of local changes, as a check or a merge takes it before going off the thread.
// Budget: under 2 ms.
#include "BenchScripts.h"
#include "BenchmarkMain.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void HostSnapshotOfALongScript(benchmark::State& state)
{
    // The sync object reads the script's record when it starts, so it needs a store even here.
    QTemporaryDir dir;
    NativeCloudSyncContext context;
    context.store = std::make_shared<NativeCloudScriptStore>(dir.filePath(QStringLiteral("Cloud/user-1")));
    const auto sync = std::make_shared<NativeCloudScriptSync>(QStringLiteral("harbour"), context);
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(QwBench::harbourScript());
    CloudScriptStorage::moveIn(document, sync);
    sync->countLocalChange();

    std::optional<NativeCloudSyncEngine::HostSnapshot> snapshot;
    for (auto _ : state) {
        snapshot = sync->engine()->hostSnapshot();
        benchmark::DoNotOptimize(snapshot);
    }
    if (!snapshot || snapshot->model.elements.size() != 3350 || snapshot->changes != 1)
        std::abort();
    state.counters["elements"] = double(snapshot->model.elements.size());
    document.scriptStorage().detach();
}
BENCHMARK(HostSnapshotOfALongScript)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
