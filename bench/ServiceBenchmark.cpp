// The session token as every service call reads it: from the keyring cache, once launch has filled it.
// Budget: under 5 µs a read, so that the main thread may read it freely.
#include "BenchmarkMain.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "support/MemoryKeychain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void CachedSessionTokenRead(benchmark::State& state)
{
    NativeCloudCredentialStore store(NativeKeychain::make(std::make_shared<MemoryKeychain>()));
    // A token of a realistic length (a few hundred bytes).
    if (!store.storeSessionToken(QString(384, u't')))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadSessionToken());
}
BENCHMARK(CachedSessionTokenRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
