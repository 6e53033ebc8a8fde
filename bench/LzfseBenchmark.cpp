// LZFSE speed on a script file: encoding, and decoding both our output and the reference encoder's.

#include "platform/Lzfse.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Times encoding of one script and decoding of two compressed forms of it, one made here by
// Lzfse::encode and one read from disk. A file that can't be opened comes back as an empty array,
// which the benchmarks check for and report as skipped. Both decode benchmarks share one loop and
// differ only in the compressed bytes they pass in.
QByteArray readVector(const char* name)
{
    QFile file(QStringLiteral(QW_SOURCE_DIR "/tests/platform/testdata/lzfse/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray& script()
{
    static const QByteArray data = readVector("script.json");
    return data;
}

void reportThroughput(benchmark::State& state, qsizetype plainSize)
{
    // Encoding and decoding both count uncompressed bytes, so their rates can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * plainSize);
}

void LzfseEncodeScript(benchmark::State& state)
{
    const QByteArray& input = script();
    if (input.isEmpty()) {
        state.SkipWithError("script.json not found");
        return;
    }
    QByteArray compressed;
    for (auto _ : state) {
        compressed = Lzfse::encode(input);
        benchmark::DoNotOptimize(compressed.data());
    }
    reportThroughput(state, input.size());
    // Share of the original size that remains: 25 would mean the output is a quarter of the input,
    // so lower is better.
    state.counters["compressed %"] = 100.0 * double(compressed.size()) / double(input.size());
}
BENCHMARK(LzfseEncodeScript)->Unit(benchmark::kMillisecond);

void decode(benchmark::State& state, const QByteArray& compressed)
{
    const QByteArray& plain = script();
    if (plain.isEmpty() || compressed.isEmpty()) {
        state.SkipWithError("test vectors not found");
        return;
    }
    for (auto _ : state) {
        auto decoded = Lzfse::decode(compressed);
        // Comparing lengths on every pass catches a failed or truncated decode at almost no cost
        // beside the decoding.
        if (!decoded || decoded->size() != plain.size()) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(decoded->data());
    }
    reportThroughput(state, plain.size());
}

void LzfseDecodeOwnScript(benchmark::State& state)
{
    // The encoding finishes before decode() enters its loop, so it is not timed.
    decode(state, Lzfse::encode(script()));
}
BENCHMARK(LzfseDecodeOwnScript)->Unit(benchmark::kMillisecond);

void LzfseDecodeReferenceScript(benchmark::State& state)
{
    decode(state, readVector("script.json.lzfse"));
}
BENCHMARK(LzfseDecodeReferenceScript)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
