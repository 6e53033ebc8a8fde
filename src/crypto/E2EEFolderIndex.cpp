/*
 * Turns a folder name into a repeatable keyed tag by normalising it and running HMAC under a key
 * derived from the account key.
 */
#include "crypto/E2EEFolderIndex.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EELabels.h"

namespace E2EEFolderIndex {

QString normalizedName(const QString& folderName)
{
    QString name = folderName.normalized(QString::NormalizationForm_KC).toLower();
    // Follows toLower, so either lower-case sigma ends as U+03C3.
    name.replace(QChar(0x03C2), QChar(0x03C3));
    // Lower-casing can undo the normal form.
    return name.normalized(QString::NormalizationForm_KC);
}

QByteArray index(const QString& folderName, const E2EEAccountKey& account)
{
    QByteArray key = account.derivedBytes(E2EELabels::folderIndex);
    const QByteArray index = E2EEDigest::hmacSHA256(key, normalizedName(folderName).toUtf8());
    E2EEBytes::wipe(key);
    return index;
}

} // namespace E2EEFolderIndex
