// Reading one changes page of 1,000 rows, as the shared document engine pulls it: the answer bytes parsed
// and read by the strict reader. Target: under 10 ms per page.
#include "service/NativeSharedChangesPage.h"

#include "platform/JsonReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdlib>

namespace {

constexpr int rowCount = 1000;

// A sealed batch is Base64 text of a few hundred bytes; authors mostly ASCII ids, some not.
QByteArray changesPage()
{
    QByteArray ct(600, 'A');
    for (int i = 0; i < ct.size(); ++i)
        ct[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    QByteArray page = R"({"generation":3,"lastSeq":1000,"snapshotThroughSeq":0,"snapshotRevision":4,)"
                      R"("holdsUnlogged":false,"unloggedRevision":0,"changes":[)";
    for (int i = 1; i <= rowCount; ++i) {
        if (i > 1)
            page += ',';
        const QByteArray author = i % 10 == 0
            ? QByteArray("us\xc3\xa9r-" + QByteArray::number(i % 4))
            : QByteArray("4f0c2a9e-1b7d-4c55-9a0e-" + QByteArray::number(100000000000 + i % 4));
        page += R"({"seq":)" + QByteArray::number(i) + R"(,"authorId":")" + author + R"(","generation":3,"ct":")" + ct
            + R"("})";
    }
    return page + "]}";
}

void readChangesPage(benchmark::State& state)
{
    const QByteArray bytes = changesPage();
    for (auto _ : state) {
        const auto value = JsonReader::read(bytes);
        const auto page = NativeSharedChangesPage::read(value ? &*value : nullptr);
        if (!page || page->changes.size() != rowCount)
            std::abort();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(readChangesPage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
