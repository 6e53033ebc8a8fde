// Listing a screenplay folder of 1,000 scripts together with 60 recent files from elsewhere, as a refresh
// of the library does off the main thread.
#include "library/LocalDocumentLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fills one temporary folder with small files of five extensions and another with 60 recent files,
// then times LocalDocumentLibrary::scan over the folder and the list of recent paths. All files
// are made and stamped before the loop, so only the scan is measured.
void touch(const QString& path, const QDateTime& modifiedAt)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("{}\n");
    // Flushed before the time is set, because buffered bytes written out at close would move the
    // modification time on again.
    file.flush();
    file.setFileTime(modifiedAt, QFileDevice::FileModificationTime);
}

void BM_ScanFolderAndRecents(benchmark::State& state)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Quirewell"));
    const QString elsewhere = root.filePath(QStringLiteral("Elsewhere"));
    QDir().mkpath(folder);
    QDir().mkpath(elsewhere);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const char* extensions[] = {"qwg", "fdx", "fountain", "txt", "md"};
    // Times repeat every 97 files: file 96 is 96 minutes after base, file 97 is back at base and
    // file 100 is at 3 minutes, so larger folders hold ties.
    for (int i = 0; i < state.range(0); ++i)
        touch(QStringLiteral("%1/Scene %2.%3").arg(folder).arg(i).arg(QLatin1StringView(extensions[i % 5])),
              base.addSecs(i % 97 * 60));
    QStringList recent;
    for (int i = 0; i < 60; ++i) {
        const QString path = QStringLiteral("%1/Draft %2.qwg").arg(elsewhere).arg(i);
        touch(path, base.addSecs(i));
        recent.append(path);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize(LocalDocumentLibrary::scan(folder, recent));
    // Recents count as items too: 1,060 per pass for the 1,000-file folder.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 60));
}
BENCHMARK(BM_ScanFolderAndRecents)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
