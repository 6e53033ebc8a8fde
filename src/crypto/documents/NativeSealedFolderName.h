#pragma once

#include "crypto/E2EEError.h"

#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

class E2EEAccountKey;
class E2EEKey;

// A cloud folder's name as folder writes send it: the name sealed under the account's folder-name key and
// bound to the folder (base64url envelope text), and its folder-name index (base64url), by which the
// service tells names that normalise alike without learning them.
struct NativeSealedFolderName {
    QString nameCt;
    QString nameIdx;

    friend bool operator==(const NativeSealedFolderName&, const NativeSealedFolderName&) = default;

    // Padded by its kind, not compressed. Context failures (an empty id or one holding ":") pass through.
    static std::expected<NativeSealedFolderName, E2EEError> seal(const QString& name, const QString& folderId,
                                                                 const E2EEAccountKey& account, const QString& userId);
    // The name a sealed text opens to; nothing when it does not decode, open or read as UTF-8.
    static std::optional<QString> open(QStringView nameCt, const QString& folderId, const E2EEAccountKey& account,
                                       const QString& userId);
    // Derived from the account key, carrying its id.
    static E2EEKey key(const E2EEAccountKey& account);
};
