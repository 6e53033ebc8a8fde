#include "library/LocalDocumentItem.h"

#include <QDir>
#include <QFileInfo>

QString LocalDocumentItem::standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
