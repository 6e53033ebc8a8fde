/*
 * Adapts the crypto classes and the keyring store to the shapes the encryption controller uses.
 * Opened or loaded keys are moved into a shared pointer to const, so several holders can share one
 * key that none of them can change through it. Crypto errors are passed on as they are, while
 * keyring errors shrink to a null pointer or false, and parse errors become sentences for the
 * writer. No state is kept between calls, so each call needs its keychain, service name and user
 * id again.
 */
#include "service/encryption/NativeEncryptionKeys.h"

#include "service/encryption/NativeAccountKeyStore.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEPasskeyWrap.h"
#include "crypto/E2EERecoveryKey.h"
#include "platform/NativePasskeyAuthorizing.h"

namespace NativeEncryptionKeys {

std::expected<AccountKey, E2EEError> make(QByteArrayView raw)
{
    auto key = E2EEAccountKey::fromRawRepresentation(raw);
    if (!key)
        return std::unexpected(key.error());
    return std::make_shared<const E2EEAccountKey>(std::move(*key));
}

QByteArray check(const E2EEAccountKey& key)
{
    return key.check();
}

QByteArray id(const E2EEAccountKey& key)
{
    return key.id();
}

AccountKey load(const std::shared_ptr<NativeKeychain>& keychain, const QString& service, const QString& userId)
{
    auto loaded = NativeAccountKeyStore(keychain, service).load(userId);
    // Two layers are tested: the outer one is a failed load, the inner one a load that found no
    // key. Both become null, so a caller can't tell them apart.
    if (!loaded || !*loaded)
        return nullptr;
    return std::make_shared<const E2EEAccountKey>(std::move(**loaded));
}

bool store(const std::shared_ptr<NativeKeychain>& keychain, const QString& service, const E2EEAccountKey& key,
           const QString& userId, bool inICloudKeychain)
{
    // Only success or failure survives here; the reason for a refusal is dropped.
    return NativeAccountKeyStore(keychain, service).store(key, userId, inICloudKeychain).has_value();
}

std::expected<QString, E2EEError> formatRecoveryKey(QByteArrayView recoveryKey)
{
    return E2EERecoveryKey::format(recoveryKey);
}

std::expected<QByteArray, QString> parseRecoveryKey(const QString& text)
{
    auto parsed = E2EERecoveryKey::parse(text);
    if (parsed)
        return std::move(*parsed);
    // There is no default case, so compilers that check enum switches can point out a newly added
    // failure. A checksum mismatch breaks out to the typo message below, which also serves as the
    // function's final return.
    switch (parsed.error()) {
    case E2EERecoveryKey::ParseFailure::invalidCharacter:
        return std::unexpected(QStringLiteral("A recovery key has only letters and numbers."));
    case E2EERecoveryKey::ParseFailure::wrongLength:
        return std::unexpected(QStringLiteral("A recovery key is 28 letters and numbers."));
    case E2EERecoveryKey::ParseFailure::checksumMismatch:
        break;
    }
    return std::unexpected(QStringLiteral("That recovery key has a typo. Check it and try again."));
}

std::expected<QByteArray, E2EEError> sealForRecovery(const E2EEAccountKey& key, QByteArrayView recoveryKey,
                                                     const QString& userId)
{
    return key.sealForRecovery(recoveryKey, userId);
}

std::expected<QByteArray, E2EEError> sealForPasskey(const E2EEAccountKey& key, QByteArrayView prfOutput,
                                                    const QString& userId)
{
    return E2EEPasskeyWrap::seal(key, prfOutput, userId);
}

std::expected<AccountKey, E2EEError> openRecoveryWrap(QByteArrayView wrapped, QByteArrayView recoveryKey,
                                                      const QString& userId, QByteArrayView check)
{
    // The user id and the account's check value go in with the wrap, so a caller must pass those
    // of the account the wrap was fetched for. A failure to open comes back as an error, never as
    // a null key.
    auto key = E2EERecoveryKey::openWrap(wrapped, recoveryKey, userId, check);
    if (!key)
        return std::unexpected(key.error());
    return std::make_shared<const E2EEAccountKey>(std::move(*key));
}

std::expected<AccountKey, E2EEError> openPasskeyWrap(QByteArrayView wrapped, QByteArrayView prfOutput,
                                                     const QString& userId, QByteArrayView check)
{
    auto key = E2EEPasskeyWrap::open(wrapped, prfOutput, userId, check);
    if (!key)
        return std::unexpected(key.error());
    return std::make_shared<const E2EEAccountKey>(std::move(*key));
}

QString normalized(const QString& text)
{
    return E2EERecoveryKey::normalized(text);
}

QString failureText(const NativeAnyError& error)
{
    // The kinds are tried in order and the first match gives the text. Cloud, passkey and crypto
    // errors bring their own wording.
    if (const std::optional<NativeCloudError> cloud = error.cloudError())
        return cloud->errorDescription();
    if (const auto* passkey = error.as<NativePasskeyError>())
        return passkey->errorDescription();
    if (const auto* crypto = error.as<E2EEError>())
        return crypto->message;
    // Only the presence of a network error counts; its details don't change the text.
    if (error.as<NativeURLError>())
        return QStringLiteral("Quirewell Cloud could not be reached. Check your connection and try again.");
    return QStringLiteral("Something went wrong. Try again.");
}

} // namespace NativeEncryptionKeys
