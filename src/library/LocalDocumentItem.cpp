#include "library/LocalDocumentItem.h"

#include <QDir>
#include <QFileInfo>

QString LocalDocumentItem::standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString LocalDocumentItem::fileLedTo(const QString& path)
{
    const QString standardized = standardizedPath(path);
    if (standardized.isEmpty())
        return {};
    const QString canonical = QFileInfo(standardized).canonicalFilePath();
    // A link named like a script to a file that is not one stays the link: the row opens it by its name.
    if (canonical.isEmpty() || !ScreenplayFileFormats::forPath(canonical))
        return standardized;
    return canonical;
}
