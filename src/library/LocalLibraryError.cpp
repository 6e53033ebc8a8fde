/*
 * Builds the alert's first line from the kind of failure and the last part of the path, with a
 * fixed folder name when that part is empty, as for “/a/b/”.
 */
#include "library/LocalLibraryError.h"

#include <QFileInfo>

QString LocalLibraryError::message() const
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case Kind::folder:
        return QStringLiteral("The folder “%1” couldn’t be created.")
            .arg(name.isEmpty() ? QStringLiteral("Quirewell") : name);
    case Kind::write:
        return QStringLiteral("The screenplay “%1” couldn’t be saved.").arg(name);
    case Kind::open:
        return QStringLiteral("The document “%1” couldn’t be opened.").arg(name);
    }
    return {};
}
