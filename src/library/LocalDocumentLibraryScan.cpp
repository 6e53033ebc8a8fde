#include "library/LocalDocumentLibrary.h"

#include "library/LocalRecentDocumentStore.h"
#include "platform/Collator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

LocalDocumentItem makeItem(const QString& path, ScreenplayFileFormat format, const QDateTime& modifiedAt,
                           LocalDocumentItem::Source source)
{
    LocalDocumentItem item;
    item.format = format;
    item.path = path;
    item.modifiedAt = modifiedAt.isValid() ? modifiedAt.toUTC() : LocalDocumentItem::distantPast();
    item.source = source;
    item.title = QFileInfo(path).completeBaseName();
    return item;
}

} // namespace

QStringList LocalDocumentLibrary::uniquedPaths(const QStringList& paths)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString standardized = LocalDocumentItem::standardizedPath(path);
        if (standardized.isEmpty() || seen.contains(standardized))
            continue;
        seen.insert(standardized);
        result.append(standardized);
    }
    return result;
}

QList<LocalDocumentItem> LocalDocumentLibrary::scan(const std::optional<QString>& directory,
                                                    const QStringList& recentPaths)
{
    // The newest 60 recent script files, each the file its path leads to: one file is one row whatever
    // paths name it (a link to it, a folder reached through a link, the file itself); the rest of the list
    // is not looked at.
    QStringList recent;
    for (const QString& path : recentPaths) {
        if (recent.size() == LocalRecentDocumentStore::maximumCount)
            break;
        if (!ScreenplayFileFormats::forPath(path))
            continue;
        const QString file = LocalDocumentItem::fileLedTo(path);
        if (!recent.contains(file))
            recent.append(file);
    }

    QHash<QString, LocalDocumentItem> items;
    QStringList order;             // first-stored order, so equal items come out the same way every time
    QHash<QString, QString> rowOf; // the file a row lists (as it leads) → the row's path
    const auto store = [&](LocalDocumentItem item, const QString& file) {
        rowOf.insert(file, item.path);
        order.append(item.path);
        items.insert(item.path, std::move(item));
    };

    if (directory) {
        // Hidden files, folders and symbolic links are not listed: only regular files count. The folder
        // itself may be reached through a link: its files are where that leads.
        const QString folderLedTo = QDir(*directory).canonicalPath();
        const QFileInfoList entries =
            QDir(*directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            const std::optional<ScreenplayFileFormat> format = ScreenplayFileFormats::forPath(entry.fileName());
            if (!format || !entry.isFile() || entry.isSymLink())
                continue;
            const QString path = LocalDocumentItem::standardizedPath(entry.absoluteFilePath());
            store(makeItem(path, *format, entry.lastModified(), LocalDocumentItem::Source::library),
                  folderLedTo.isEmpty() ? path : folderLedTo + u'/' + entry.fileName());
        }
    }

    for (const QString& file : std::as_const(recent)) {
        if (rowOf.contains(file))
            continue; // a file of the screenplay folder is listed once, as the folder's
        const QFileInfo info(file);
        if (!info.exists())
            continue;
        store(makeItem(file, *ScreenplayFileFormats::forPath(file), info.lastModified(),
                       LocalDocumentItem::Source::external),
              file);
    }

    QHash<QString, qsizetype> rank; // a row's place among the recent files
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString row = rowOf.value(recent.at(i));
        if (!row.isEmpty() && !rank.contains(row))
            rank.insert(row, i);
    }

    QList<LocalDocumentItem> result;
    result.reserve(order.size());
    for (const QString& path : order)
        result.append(items.value(path));

    const Collator collator;
    std::stable_sort(result.begin(), result.end(), [&](const LocalDocumentItem& a, const LocalDocumentItem& b) {
        const auto rankA = rank.constFind(a.path);
        const auto rankB = rank.constFind(b.path);
        const bool rankedA = rankA != rank.constEnd();
        const bool rankedB = rankB != rank.constEnd();
        if (rankedA && rankedB && *rankA != *rankB)
            return *rankA < *rankB;
        if (rankedA != rankedB)
            return rankedA;
        if (a.modifiedAt != b.modifiedAt)
            return a.modifiedAt > b.modifiedAt;
        return collator.lessThan(a.title, b.title);
    });
    return result;
}
