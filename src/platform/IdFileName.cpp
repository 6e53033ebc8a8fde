/*
 * Keeps a short, plain ASCII id as it is and replaces any other, the empty one included, with a
 * hash, so equal ids give equal names.
 */
#include "platform/IdFileName.h"

#include <QCryptographicHash>

#include <algorithm>

QString idFileName(const QString& id)
{
    const bool plain = !id.isEmpty() && id.size() <= 96 && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_';
    });
    if (plain)
        return id;
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}
