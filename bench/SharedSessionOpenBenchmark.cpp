// A shared session opened over the reference service on loopback for a realistic script of 30, 120 and
// 480 pages whose key this writer holds: from open() until the session first shows the script (its engine opened and read), and
// for a fresh opening until it hands on the first page a window shows meanwhile (sessionFirstPageFresh). Fresh:
// nothing of the script on this computer, so the service's snapshot is fetched and opened; returning: the
// local record of the previous opening is kept in the store. Wall-clock milliseconds per opening; the
// session is closed between openings. Beside them, in the same run, the package's own load of the same
// bytes under Node and here, and the whole read of the element list that a fresh opening makes
// (packageLoadAndRead): what the opening cannot go below as long as it loads the whole document.
#include "BenchScripts.h"
#include "BenchStatistics.h"
#include "BenchmarkMain.h"

#include "shared_session/SessionTestSupport.h"
#include "support/ReferenceService.h"

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "service/NativeSharedUploads.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared/model/NativeSharedScriptModel.h"

#include "platform/JsonReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

const QString ScriptId = QStringLiteral("0b1e8d4c-5f1a-4c7e-9a51-3a2f6f1d2b7e");

// Ada's script of `pages` pages, shared at the service as its first snapshot.
struct SharedHarbour {
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));

    explicit SharedHarbour(int pages)
    {
        auto host = AutomergeHost::forThisThread();
        if (!host)
            qFatal("no Automerge host");
        auto doc = NativeSharedScriptModel::create(QwBench::realisticScript(pages), ada.userId,
                                                   QStringLiteral("ada@example.com"),
                                                   *AutomergeActorId::fromHex(QStringLiteral("aaaa0000")),
                                                   QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
        if (!doc)
            qFatal("the script could not be made");
        const QByteArray saved = *doc->save();
        const auto sealed =
            NativeSharedEngineOptions::builtInSealSnapshot(saved, TestKeyring::key(1), ada.userId, ScriptId);
        if (!sealed)
            qFatal("the snapshot could not be sealed");
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), E2EEBytes::base64URL(*sealed), QStringLiteral("meta"),
            std::nullopt};
        if (!QCoro::waitFor(api->share(share, ada.token)))
            qFatal("the script could not be shared");
    }

    // Opens a session on `parts`' store and returns the milliseconds until it showed the script; with
    // `firstPage`, the milliseconds until it handed on its first page go there (none came: left as it is).
    double openOnce(SessionParts& parts, double* firstPage = nullptr)
    {
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(sharedRow(ScriptId), ada.userId);
        arguments.identity = [userId =
                                  ada.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        QElapsedTimer timer;
        if (firstPage)
            arguments.firstPage = [&timer, firstPage](NativeSharedSession&, const QList<NativeVisibleElement>&) {
                *firstPage = double(timer.nsecsElapsed()) / 1e6;
            };
        timer.start();
        auto opened = QCoro::waitFor(NativeSharedSession::open(std::move(arguments)));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!opened || opened->session->state().status != NativeSharedSyncStatus::saved)
            qFatal("the session did not open to a saved script");
        QCoro::waitFor(opened->session->close());
        QCoro::waitFor(opened->session->finishedClosing());
        return ms;
    }
};

void report(benchmark::State& state, const QList<double>& samples)
{
    state.counters["median_ms"] = QwBench::percentile(samples, 0.5);
    state.counters["p95_ms"] = QwBench::percentile(samples, 0.95);
    state.counters["max_ms"] = QwBench::percentile(samples, 1.0);
}

void sessionOpenedFresh(benchmark::State& state)
{
    SharedHarbour harbour(int(state.range(0)));
    QList<double> samples;
    for (auto _ : state) {
        SessionParts parts;
        const double ms = harbour.openOnce(parts);
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    report(state, samples);
}
BENCHMARK(sessionOpenedFresh)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The same fresh openings, timed until the session handed on the first page a window shows while the
// rest is read; the whole opening beside it.
void sessionFirstPageFresh(benchmark::State& state)
{
    SharedHarbour harbour(int(state.range(0)));
    QList<double> samples;
    QList<double> opened;
    for (auto _ : state) {
        SessionParts parts;
        double firstPage = -1;
        opened.append(harbour.openOnce(parts, &firstPage));
        if (firstPage < 0)
            qFatal("the fresh opening handed on no first page");
        state.SetIterationTime(firstPage / 1e3);
        samples.append(firstPage);
    }
    report(state, samples);
    state.counters["opened_median_ms"] = QwBench::percentile(opened, 0.5);
}
BENCHMARK(sessionFirstPageFresh)->Arg(120)->Arg(480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void sessionOpenedReturning(benchmark::State& state)
{
    SharedHarbour harbour(int(state.range(0)));
    SessionParts parts;
    harbour.openOnce(parts);
    QList<double> samples;
    for (auto _ : state) {
        const double ms = harbour.openOnce(parts);
        state.SetIterationTime(ms / 1e3);
        samples.append(ms);
    }
    report(state, samples);
}
BENCHMARK(sessionOpenedReturning)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

std::optional<AutomergeDocument> realisticDocument(int pages)
{
    auto host = AutomergeHost::forThisThread();
    if (!host)
        return std::nullopt;
    auto doc = NativeSharedScriptModel::create(QwBench::realisticScript(pages), QStringLiteral("user-ada"),
                                               QStringLiteral("ada@example.com"),
                                               *AutomergeActorId::fromHex(QStringLiteral("aaaa0000")),
                                               QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
    if (!doc)
        return std::nullopt;
    return std::move(*doc);
}

// Median milliseconds of `runs` runs of `work`.
template<typename Work> double medianOf(int runs, Work work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return QwBench::percentile(times, 0.5);
}

// The package loading the script's bytes as the service's snapshot holds them (compressed) and as the
// local record holds them (uncompressed), and the element list read whole from the loaded document: under
// Node (node_* counters) and in this process (ours_*), medians of five. The row's time is ours loading
// the snapshot.
void packageLoadAndRead(benchmark::State& state)
{
    constexpr int Runs = 5;
    auto doc = realisticDocument(int(state.range(0)));
    const auto snapshot = doc ? doc->save() : std::unexpected(AutomergeError{});
    const auto record = doc ? doc->saveUncompressed() : std::unexpected(AutomergeError{});
    QTemporaryDir folder;
    if (!snapshot || !record || !folder.isValid()) {
        state.SkipWithError("the script could not be saved");
        return;
    }
    const auto hosted = AutomergeHost::forThisThread();
    if (!hosted)
        return state.SkipWithError("no Automerge host");
    const std::shared_ptr<AutomergeHost> host = *hosted;
    double oursSnapshot = 0;
    double oursRecord = 0;
    double oursRead = 0;
    for (auto _ : state) {
        oursSnapshot = medianOf(Runs, [&] { (void)AutomergeDocument::load(host, *snapshot); });
        oursRecord = medianOf(Runs, [&] { (void)AutomergeDocument::load(host, *record); });
        auto loaded = AutomergeDocument::load(host, *snapshot);
        if (!loaded) {
            state.SkipWithError("the snapshot did not load");
            return;
        }
        oursRead = medianOf(Runs, [&] { (void)NativeSharedScriptModel::elementsTree(*loaded); });
        state.SetIterationTime(oursSnapshot / 1e3);
    }
    state.counters["ours_load_snapshot_ms"] = oursSnapshot;
    state.counters["ours_load_record_ms"] = oursRecord;
    state.counters["ours_read_elements_ms"] = oursRead;

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString snapshotFile = folder.filePath(QStringLiteral("snapshot.automerge"));
    const QString recordFile = folder.filePath(QStringLiteral("record.automerge"));
    for (const auto& [file, bytes] : {std::pair{snapshotFile, *snapshot}, std::pair{recordFile, *record}}) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return state.SkipWithError("the bytes could not be written for Node");
    }
    if (node.isEmpty())
        return state.SkipWithError("node not found: no Node figures");
    QProcess process;
    process.start(node,
                  {QStringLiteral(QW_SHARED_OPEN_BENCH_SCRIPT), QStringLiteral(QW_AUTOMERGE_PACKAGE_DIR),
                   QStringLiteral(QW_AUTOMERGE_GLUE_SCRIPT), snapshotFile, recordFile, QString::number(Runs)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return state.SkipWithError(process.readAllStandardError().constData());
    const auto results = JsonReader::read(process.readAllStandardOutput());
    if (!results || !results->is<JSONObject>())
        return state.SkipWithError("the Node side gave no results");
    const JSONObject object = *results->as<JSONObject>();
    const auto figure = [&](const QString& name) {
        return object.value(name).is<double>() ? *object.value(name).as<double>() : 0.0;
    };
    state.counters["node_load_snapshot_ms"] = figure(QStringLiteral("loadSnapshot"));
    state.counters["node_load_record_ms"] = figure(QStringLiteral("loadRecord"));
    state.counters["node_read_elements_ms"] = figure(QStringLiteral("readElements"));
    state.counters["snapshot_kb"] = double(snapshot->size()) / 1024;
    state.counters["record_kb"] = double(record->size()) / 1024;
}
BENCHMARK(packageLoadAndRead)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
