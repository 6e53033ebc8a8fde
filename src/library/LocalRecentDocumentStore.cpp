/*
 * Reads and rewrites the recent list as one string list in the defaults. paths standardizes what
 * it reads without writing it back, while record resolves the new file and stores the whole list
 * again.
 */
#include "library/LocalRecentDocumentStore.h"

#include "library/LocalDocumentItem.h"
#include "library/ScreenplayFileFormat.h"
#include "platform/Defaults.h"

namespace LocalRecentDocumentStore {

QStringList paths(const Defaults& defaults)
{
    QStringList result;
    for (const QString& path : defaults.stringListValue(QString::fromLatin1(key)).value_or(QStringList())) {
        if (!path.isEmpty())
            result.append(LocalDocumentItem::standardizedPath(path));
    }
    return result;
}

void record(const QString& path, Defaults& defaults)
{
    if (!ScreenplayFileFormats::forPath(path))
        return;
    const QString standardized = LocalDocumentItem::standardizedPath(path);
    const QString file = LocalDocumentItem::fileLedTo(standardized);
    QStringList list{file};
    for (const QString& stored : defaults.stringListValue(QString::fromLatin1(key)).value_or(QStringList())) {
        // Drops the file under both names: opening a link to B removes an older entry for the link
        // as well as one for B.
        if (stored != file && stored != standardized)
            list.append(stored);
    }
    // With 60 other files stored, a new one makes 61 and the last, oldest entry is cut.
    if (list.size() > maximumCount)
        list.resize(maximumCount);
    defaults.setStringList(QString::fromLatin1(key), list);
}

} // namespace LocalRecentDocumentStore
