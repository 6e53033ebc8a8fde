/*
 * Turns an address into a fixed-length file key by normalising first, so spellings that normalise
 * alike get one seal.
 */
#include "shared/store/NativeSharedInviteSeal.h"

#include "shared/membership/NativeSharedMembership.h"

#include <QCryptographicHash>

QString NativeSharedInviteSeal::hash(const QString& email)
{
    const QByteArray normalized = NativeSharedMembership::normalizedEmail(email).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(normalized, QCryptographicHash::Sha256).toHex());
}
