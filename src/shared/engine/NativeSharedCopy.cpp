/*
 * Returns fixed English labels for the shared-script screens; only the badge's help text is put
 * together from its arguments.
 */
#include "shared/engine/NativeSharedCopy.h"

namespace NativeSharedCopy {

QString peopleHere()
{
    return QStringLiteral("People on this script");
}

QString morePeople(qint64 count, const QString& names)
{
    // QString::number ignores the locale, so 1200 gives "1200 more", without a group separator.
    const QString counted = QString::number(count);
    if (names.isEmpty())
        return counted + QStringLiteral(" more");
    return counted + QStringLiteral(" more: ") + names;
}

} // namespace NativeSharedCopy

QString NativeSharedCopy::remove()
{
    return QStringLiteral("Remove");
}

QString NativeSharedCopy::invitePlaceholder()
{
    return QStringLiteral("Add people by email");
}
