// The cloud library over 500 sealed scripts and 40 sealed folders. Budgets: opening every row cold (one key
// unwrap and one meta open each, the work the library runs off the main thread) under 100 ms of CPU; a
// refresh whose rows are all opened already (the listing answered at once, so that only the main thread's
// share is timed: the active list, the cached rows and the folder names) under 5 ms.
#include "BenchmarkMain.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/library/NativeCloudLibraryAPI.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "service/NativeCloudCredentialStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The listing is sealed for this user and this account key, and both benchmarks open it with the
// same pair; the two have to match for the rows to be readable.
const QString user = u"user-1"_s;
constexpr int scripts = 500;
constexpr int folderCount = 40;

std::shared_ptr<const E2EEAccountKey> account()
{
    // Made once and shared by pointer, with fixed bytes so that sealing and opening use one key
    // throughout the run.
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
    return key;
}

// Puts the index into the first group as eight hex digits: 499 gives 000001f3. The ids are
// distinct, and the same index always gives the same id, which lets the listing call this once for
// sealing and again for the row.
QString idOf(int i)
{
    return u"%1-d9cb-469f-a165-70867728950e"_s.arg(i, 8, 16, QChar(u'0'));
}

const NativeCloudLibraryListing& listing()
{
    // Sealed on the first call and kept for the whole run, so the cost of 500 scripts and 40
    // folder names falls on whoever calls first.
    static const NativeCloudLibraryListing made = [] {
        NativeCloudLibraryListing listed;
        for (int i = 0; i < scripts; ++i) {
            const QByteArray meta = u"{\"title\":\"Script %1\",\"pages\":110,\"words\":21000}"_s.arg(i).toUtf8();
            // The body is an empty object because only the wrapped key and the meta go into the
            // row. The id and the revision given here are the ones the row carries below.
            const auto sealed = NativeSealedDocument::seal("{}", meta, idOf(i), 12, *account(), user).value();
            CloudLibraryDocument row;
            row.id = idOf(i);
            row.createdAt = u"2025-01-01T00:00:00Z"_s;
            row.revision = 12;
            // The day runs from 01 to 28, a valid date for any index: 30 gives 1 + 2, written 03.
            // Dates repeat every 28 rows.
            row.updatedAt =
                CloudLibraryDocument::updatedAtFrom(u"2025-03-%1T05:06:07Z"_s.arg(1 + i % 28, 2, 10, QChar(u'0')));
            // Every third script lies in no folder; script 41 goes to folder-1. The remainder
            // keeps each folder id among those listed below.
            row.folderId = i % 3 ? std::optional(u"folder-%1"_s.arg(i % folderCount)) : std::nullopt;
            row.encVersion = sealed.encVersion;
            row.wrappedDek = sealed.wrappedDek;
            row.metaCt = sealed.metaCt;
            listed.documents.append(row);
        }
        for (int i = 0; i < folderCount; ++i) {
            const QString id = u"folder-%1"_s.arg(i);
            listed.folders.append(
                {id, {}, {}, NativeSealedFolderName::seal(u"Act %1"_s.arg(i), id, *account(), user)->nameCt});
        }
        return listed;
    }();
    return made;
}

// Answers at once, so that a refresh runs to its end inside the call.
class InstantLibraryAPI final : public NativeCloudLibraryAPI {
public:
    // Nothing is awaited, so the coroutine has its answer without going back to the event loop.
    Task<NativeCloudLibraryListing> cloudLibrary(QString) const override { co_return listing(); }
    // The folder writes complete the interface. They report success and leave the listing
    // unchanged.
    Task<NativeCloudFolderWrite> createFolder(QString, NativeSealedFolderName, QString) const override
    {
        co_return NativeCloudFolderWrite::done;
    }
    Task<NativeCloudFolderWrite> renameFolder(QString, NativeSealedFolderName, QString) const override
    {
        co_return NativeCloudFolderWrite::done;
    }
    Task<NativeCloudFolderWrite> deleteFolder(QString, QString) const override
    {
        co_return NativeCloudFolderWrite::done;
    }
    Task<NativeCloudFolderWrite> moveDocument(QString, std::optional<QString>, QString) const override
    {
        co_return NativeCloudFolderWrite::done;
    }
};

// Hands out a fixed session token and accepts writes without keeping them, so no real credential
// store is involved.
class StoredToken final : public NativeCloudCredentialStoring {
public:
    std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() override { return u"token"_s; }
    std::expected<void, NativeCloudError> storeSessionToken(const QString&) override { return {}; }
    std::expected<void, NativeCloudError> deleteSessionToken() override { return {}; }
};

void OpenRowsCold(benchmark::State& state)
{
    const CloudLibraryDecryption::Key key{account(), user};
    // Seals the listing before the clock starts; otherwise the first iteration would pay for it.
    listing();
    for (auto _ : state) {
        state.PauseTiming();
        // The opened rows are kept in a cache that outlives the call. Without this reset,
        // iterations after the first would find their rows already opened. The reset itself is not
        // timed.
        CloudLibraryDecryption::OpenedRows::opened().reset();
        state.ResumeTiming();
        const QList<CloudLibraryRow> rows = CloudLibraryDecryption::rows(listing().documents, key);
        // A row that could not be opened must not pass for a fast one, so the count and the last
        // row are checked.
        if (rows.size() != scripts || !rows.constLast().content.isReadable())
            std::abort();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = scripts;
}
BENCHMARK(OpenRowsCold)->Unit(benchmark::kMillisecond);

void WarmRefreshOnTheMainThread(benchmark::State& state)
{
    CloudDocumentLibraryServices services;
    services.libraryAPI = std::make_shared<InstantLibraryAPI>();
    services.credentials = std::make_shared<StoredToken>();
    CloudDocumentLibrary library(services);
    library.useAccountKey(account(), user);
    // Called for its effect on the shared cache, not its result. The refreshes below then find the
    // rows opened, whether or not the cold benchmark ran before.
    CloudLibraryDecryption::rows(listing().documents, CloudLibraryDecryption::Key{account(), user});
    for (auto _ : state) {
        library.refresh();
        // A refresh still under way here would mean that only its start had been timed, so the run
        // aborts.
        if (library.isRefreshing() || library.rows().size() != scripts || library.folderRows().size() != folderCount)
            std::abort();
    }
    state.counters["rows"] = scripts;
}
BENCHMARK(WarmRefreshOnTheMainThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No text layout or widgets are involved, so a core application without a display is enough.
    return runBenchmarks<QCoreApplication>(argc, argv);
}
