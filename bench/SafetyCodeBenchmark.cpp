// One safety code: 10,400 SHA-256 rounds over two writers' ids and identity keys.

#include "crypto/E2EESafetyCode.h"

#include <benchmark/benchmark.h>

namespace {

void SafetyCode(benchmark::State& state)
{
    const E2EESafetyCode::Party first{QStringLiteral("user-0f3a9c2e"), QByteArray(32, '\x11')};
    const E2EESafetyCode::Party second{QStringLiteral("user-7b41d0aa"), QByteArray(32, '\x22')};
    for (auto _ : state) {
        auto code = E2EESafetyCode::code(first, second);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(SafetyCode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
