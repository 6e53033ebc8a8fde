// A cloud script's content as sync seals and opens it: the 120-page script's file bytes, compressed and
// padded. Budget: sealing under 15 ms, opening under 5 ms.
#include "BenchScripts.h"
#include "BenchmarkMain.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"
#include "layout/ScreenplayMeasure.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Both benchmarks pass this one object, so an envelope is opened under the same values it was
// sealed with.
const E2EEContext context{E2EEEnvelopeKind::content, u"user-1"_s, u"harbour"_s, 12, {}, {}};

const QByteArray& scriptContent()
{
    // Encoded on the first call only. Both benchmarks make that call before their loops, so
    // building and encoding the script is not timed.
    static const QByteArray content = QwBench::harbourScript().encoded(&ScreenplayMeasure::oneOffStats).value();
    return content;
}

const E2EEKey& documentKey()
{
    // The bytes are random, so the key differs from run to run; the static keeps one key for the
    // whole process, which opening needs to match sealing.
    static const E2EEKey key = *E2EEKey::make(E2EERandom::bytes(16), E2EERandom::bytes(32));
    return key;
}

void SealScriptContent(benchmark::State& state)
{
    const QByteArray& content = scriptContent();
    qsizetype sealedSize = 0;
    for (auto _ : state) {
        const auto sealed = E2EEEnvelope::seal(content, documentKey(), context, true);
        if (!sealed)
            std::abort();
        // The envelope dies with its iteration, so its size is carried out for the counter below.
        sealedSize = sealed->size();
        benchmark::DoNotOptimize(sealed);
    }
    state.counters["content_bytes"] = double(content.size());
    state.counters["envelope_bytes"] = double(sealedSize);
}
BENCHMARK(SealScriptContent)->Unit(benchmark::kMillisecond);

void OpenScriptContent(benchmark::State& state)
{
    const QByteArray sealed = E2EEEnvelope::seal(scriptContent(), documentKey(), context, true).value();
    for (auto _ : state) {
        const auto opened = E2EEEnvelope::open(sealed, documentKey(), context);
        // A failed open ends the run instead of being timed as a fast one. Only the length is
        // compared, which keeps the check cheap inside the timed loop.
        if (!opened || opened->size() != scriptContent().size())
            std::abort();
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(OpenScriptContent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
