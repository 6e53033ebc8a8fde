#pragma once

#include "errors/NativeAnyError.h"
#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeKeychain;

// The encryption controller's key work in one place: account keys from raw bytes, the keyring copies, the
// recovery and passkey wraps, and the text a failure shows. Plain functions; they hold nothing.
namespace NativeEncryptionKeys {

using AccountKey = std::shared_ptr<const E2EEAccountKey>;

std::expected<AccountKey, E2EEError> make(QByteArrayView raw);
QByteArray check(const E2EEAccountKey& key);
QByteArray id(const E2EEAccountKey& key);

// The keyring copy of the user's account key; an unreadable or refused copy is none. Any thread.
AccountKey load(const std::shared_ptr<NativeKeychain>& keychain, const QString& service, const QString& userId);
// False when the keyring refused the copy.
bool store(const std::shared_ptr<NativeKeychain>& keychain, const QString& service, const E2EEAccountKey& key,
           const QString& userId, bool inICloudKeychain);

std::expected<QString, E2EEError> formatRecoveryKey(QByteArrayView recoveryKey);
// The recovery key's 16 bytes, or the message that tells the writer what is wrong with the text.
std::expected<QByteArray, QString> parseRecoveryKey(const QString& text);
std::expected<QByteArray, E2EEError> sealForRecovery(const E2EEAccountKey& key, QByteArrayView recoveryKey,
                                                     const QString& userId);
std::expected<QByteArray, E2EEError> sealForPasskey(const E2EEAccountKey& key, QByteArrayView prfOutput,
                                                    const QString& userId);
// Open a method's wrap and accept the key only when its check value is the account's.
std::expected<AccountKey, E2EEError> openRecoveryWrap(QByteArrayView wrapped, QByteArrayView recoveryKey,
                                                      const QString& userId, QByteArrayView check);
std::expected<AccountKey, E2EEError> openPasskeyWrap(QByteArrayView wrapped, QByteArrayView prfOutput,
                                                     const QString& userId, QByteArrayView check);

// Upper case, letters and numbers only, O read as 0 and I, L as 1.
QString normalized(const QString& text);

// What the writer sees of a failure.
QString failureText(const NativeAnyError& error);

} // namespace NativeEncryptionKeys
