// The three-way merge of a cloud save that met a newer revision: two edited copies of the 120-page script
// against their base, each opened from the file bytes as the sync engine opens them (no shared storage
// between the copies). Stats of the merged script included. Budget: under 50 ms.
#include "BenchScripts.h"
#include "BenchmarkMain.h"
#include "cloud/sync/NativeScriptMerge.h"
#include "layout/ScreenplayMeasure.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

struct Copies {
    QuirewellDocumentModel base, local, remote;
};

QuirewellDocumentModel opened(const QByteArray& bytes)
{
    auto decoded = QuirewellDocumentModel::decodeReportingRepairs(bytes);
    if (!decoded)
        std::abort();
    return decoded->model;
}

// Local rewrites every 40th element and adds lines near the start; remote rewrites every 55th element
// from another offset, adds lines near the end and retitles. One element is rewritten on both sides.
const Copies& copies()
{
    static const Copies copies = [] {
        const QByteArray bytes = QwBench::harbourScript().encoded(&ScreenplayMeasure::oneOffStats).value();
        Copies c{opened(bytes), opened(bytes), opened(bytes)};
        for (qsizetype i = 3; i < c.local.elements.size(); i += 40)
            c.local.elements[i].setText(c.local.elements[i].text() + u" Local."_s);
        for (qsizetype i = 7; i < c.remote.elements.size(); i += 55)
            c.remote.elements[i].setText(c.remote.elements[i].text() + u" Remote."_s);
        c.local.elements[1000].setText(u"Both sides, local."_s);
        c.remote.elements[1000].setText(u"Both sides, remote."_s);
        for (int n = 0; n < 20; ++n) {
            c.local.elements.insert(10 + n, ScreenplayElement(5000 + n, u"action"_s, u"Local insert."_s));
            c.remote.elements.insert(c.remote.elements.size() - 10,
                                     ScreenplayElement(6000 + n, u"action"_s, u"Remote insert."_s));
        }
        c.remote.meta.title = u"The Harbour (remote)"_s;
        return c;
    }();
    return copies;
}

void MergeTwoEditedScripts(benchmark::State& state)
{
    const Copies& c = copies();
    NativeScriptMerge::Outcome outcome;
    for (auto _ : state) {
        outcome = NativeScriptMerge::merge(c.base, c.local, c.remote);
        benchmark::DoNotOptimize(outcome);
    }
    if (outcome.overlaps != 1 || outcome.merged.elements.size() != c.base.elements.size() + 40)
        std::abort();
    state.counters["elements"] = double(outcome.merged.elements.size());
    state.counters["pages"] = double(outcome.merged.stats.pages);
}
BENCHMARK(MergeTwoEditedScripts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
