// A shared session opened over the reference service on loopback for a realistic script of 30, 120 and
// 480 pages whose key this writer holds: from open() until the session first shows the script (its engine opened and read). Fresh:
// nothing of the script on this computer, so the service's snapshot is fetched and opened; returning: the
// local record of the previous opening is kept in the store. Wall-clock milliseconds per opening; the
// session is closed between openings.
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

#include <QElapsedTimer>
#include <QGuiApplication>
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
        auto doc = NativeSharedScriptModel::create(QwBench::realisticScript(pages), ada.userId, QStringLiteral("ada@example.com"),
                                                   *AutomergeActorId::fromHex(QStringLiteral("aaaa0000")),
                                                   QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
        if (!doc)
            qFatal("the script could not be made");
        const QByteArray saved = *doc->save();
        const auto sealed = NativeSharedEngineOptions::builtInSealSnapshot(saved, TestKeyring::key(1), ada.userId, ScriptId);
        if (!sealed)
            qFatal("the snapshot could not be sealed");
        auto api = std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, nullptr);
        const NativeFirstShareUpload share{ScriptId, 1, QStringLiteral("wrap-ada"), E2EEBytes::base64URL(*sealed),
                                           QStringLiteral("meta"), std::nullopt};
        if (!QCoro::waitFor(api->share(share, ada.token)))
            qFatal("the script could not be shared");
    }

    // Opens a session on `parts`' store and returns the milliseconds until it showed the script.
    double openOnce(SessionParts& parts)
    {
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(sharedRow(ScriptId), ada.userId);
        arguments.identity = [userId = ada.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        QElapsedTimer timer;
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
BENCHMARK(sessionOpenedFresh)->Arg(30)->Arg(120)->Arg(480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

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
BENCHMARK(sessionOpenedReturning)->Arg(30)->Arg(120)->Arg(480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
