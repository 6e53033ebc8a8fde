#pragma once

#include <QByteArray>
#include <QString>

class E2EEAccountKey;

// Sent beside each sealed folder name, so the service can tell names that normalise alike (case,
// compatibility forms, final sigma) without learning them.
namespace E2EEFolderIndex {

// 32 bytes; never fails. Spaces and punctuation count: nothing is trimmed.
QByteArray index(const QString& folderName, const E2EEAccountKey& account);

// NFKC, lower case, final sigma as sigma, NFKC again.
QString normalizedName(const QString& folderName);

} // namespace E2EEFolderIndex
