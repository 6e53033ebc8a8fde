// The cloud library's lineage index over 1,000 sealed scripts, each with two lineage entries. Budget: the
// tag map (one key unwrap and one meta open per script) under 100 ms off the main thread; resolve() under
// 20 µs.
#include "BenchmarkMain.h"
#include "crypto/E2EEAccountKey.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/NativeCloudDocumentLineage.h"
#include "service/encryption/NativeDocumentSealing.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString user = u"user-1"_s;

// Built on the first call and shared by every benchmark here. The same account key and user make
// the lineage tags, seal the scripts and later open them, so changing one side alone would leave
// the index unable to match or open the rows.
const CloudLibraryDecryptionKey& key()
{
    static const CloudLibraryDecryptionKey key{
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'))), user};
    return key;
}

// The number becomes the first eight hex digits, padded with zeros, so each script gets its own
// id: 10 gives 0000000a-… and 500 gives 000001f4-….
QString idOf(int i)
{
    return u"%1-d9cb-469f-a165-70867728950e"_s.arg(i, 8, 16, QChar(u'0'));
}

const QList<CloudLibraryDocument>& listing()
{
    static const QList<CloudLibraryDocument> rows = [] {
        QList<CloudLibraryDocument> made;
        for (int i = 0; i < 1000; ++i) {
            // Both tags contain the script's number, one as OLD-7 and one as plain 7 for script 7,
            // so no two entries in the whole listing name the same document.
            const JSONObject script{
                {u"meta"_s, JSONObject{{u"title"_s, u"Script %1"_s.arg(i)}}},
                {u"stats"_s, JSONObject{{u"pages"_s, 110}, {u"words"_s, 21000}}},
                {u"lineage"_s,
                 JSONArray{JSONObject{{u"tag"_s, key().account->documentLineageTag(user, u"OLD-%1"_s.arg(i))},
                                      {u"revision"_s, 3}},
                           JSONObject{{u"tag"_s, key().account->documentLineageTag(user, QString::number(i))},
                                      {u"revision"_s, 1}}}}};
            // The id and revision 12 given to the seal are the ones the row carries below; keep
            // the two in step.
            const auto sealed = NativeDocumentSealing::seal(script, idOf(i), 12, *key().account, user).value();
            CloudLibraryDocument row;
            row.id = idOf(i);
            row.revision = 12;
            row.encVersion = sealed.encVersion;
            row.wrappedDek = sealed.wrappedDek;
            row.metaCt = sealed.metaCt;
            made.append(row);
        }
        return made;
    }();
    return rows;
}

void LineageTagsOfSealedScripts(benchmark::State& state)
{
    listing(); // sealed once, outside the timing
    for (auto _ : state) {
        const auto map = NativeCloudDocumentLineage::tags(listing(), key());
        // 1,000 scripts with two distinct tags each make 2,000 entries, so a row that yielded
        // fewer stops the run instead of flattering the time.
        if (map.size() != 2000)
            std::abort();
        benchmark::DoNotOptimize(map);
    }
    state.counters["scripts"] = double(listing().size());
}
BENCHMARK(LineageTagsOfSealedScripts)->Unit(benchmark::kMillisecond);

// From the call on the main thread to the installed index, the tag map computed on a worker thread.
void BackgroundUpdateUntilInstalled(benchmark::State& state)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    for (auto _ : state) {
        QEventLoop loop;
        // Connected before the update starts, so that the change signal finds the loop listening;
        // without it exec() would not return.
        const auto connection = QObject::connect(&notifications, &NativeCloudNotifications::documentLineageChanged,
                                                 &loop, &QEventLoop::quit);
        index.updateInBackground(listing(), key());
        loop.exec();
        QObject::disconnect(connection);
        if (!index.isLoaded())
            std::abort();
    }
}
// Wall time, because the main thread mostly waits in the event loop and its own CPU time would
// miss the worker's share.
BENCHMARK(BackgroundUpdateUntilInstalled)->Unit(benchmark::kMillisecond)->UseRealTime();

void Resolve(benchmark::State& state)
{
    NativeCloudNotifications notifications;
    NativeCloudDocumentLineage index(&notifications);
    // Filled before the loop, so only the lookup is timed.
    index.update(listing(), key());
    // Argument 1 looks up an id that script 500 lists in its lineage, argument 0 one that no
    // script lists, which times the hit and the miss separately.
    const QString adopted = state.range(0) ? u"OLD-500"_s : u"UNKNOWN-ID"_s;
    for (auto _ : state) {
        const auto resolution = index.resolve(adopted);
        benchmark::DoNotOptimize(resolution);
    }
}
BENCHMARK(Resolve)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
