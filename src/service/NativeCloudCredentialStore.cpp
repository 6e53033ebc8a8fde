/*
 * Keeps the session token in the keychain as UTF-8 bytes, under a service name chosen from the
 * test mode and the build environment. Loading, storing and deleting compute that name afresh and
 * share one account, so they reach the same item as long as neither input changes. Tokens are
 * checked on the way in; on the way out just their encoding is.
 */
#include "service/NativeCloudCredentialStore.h"

#include "service/NativeKeychain.h"
#include "platform/QuirewellAppInformation.h"

#include <QStandardPaths>
#include <QStringDecoder>

namespace {

NativeCloudError invalidCredential()
{
    return NativeCloudError::credential(QStringLiteral("The server returned an invalid session credential."));
}

// The separators U+2028 and U+2029 have Unicode categories of their own, not the control one, so
// they are compared by name.
bool holdsControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

NativeCloudCredentialStore::NativeCloudCredentialStore(std::shared_ptr<NativeKeychain> keychain)
    : m_keychain(std::move(keychain))
{
    // The methods dereference the keychain without a check, so it must not be null.
    Q_ASSERT(m_keychain);
}

NativeCloudCredentialStore::~NativeCloudCredentialStore() = default;

QString NativeCloudCredentialStore::serviceFor(bool underTests, const std::optional<BuildEnvironmentWord>& environment)
{
    const QString base = QStringLiteral("com.quirewellapp.desktop.secure.v2");
    // Tests win over the environment: a development build under tests gets ".tests", never both
    // suffixes.
    if (underTests)
        return base + QStringLiteral(".tests");
    if (environment == BuildEnvironment::Development)
        return base + QStringLiteral(".development");
    return base;
}

QString NativeCloudCredentialStore::service()
{
    return serviceFor(QStandardPaths::isTestModeEnabled(), QuirewellAppInformation::main().environment());
}

std::expected<std::optional<QString>, NativeCloudError> NativeCloudCredentialStore::loadSessionToken()
{
    auto data = m_keychain->read(service(), QString::fromLatin1(account));
    if (!data)
        return std::unexpected(data.error());
    // The outer result tells whether the read worked, the inner optional whether an item exists;
    // no item is a success with nothing.
    if (!*data)
        return std::optional<QString>();
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts when its result is turned into a QString, so the type must be spelled
    // out: with auto, hasError() would be asked before any decoding.
    QString token = decode(**data);
    if (decode.hasError())
        return std::unexpected(NativeCloudError::credential(
            QStringLiteral("Could not read the Quirewell session from the system keyring.")));
    return std::optional(std::move(token));
}

std::expected<void, NativeCloudError> NativeCloudCredentialStore::storeSessionToken(const QString& token)
{
    // Trimming comes first, so "abc\n" is stored as "abc", while a break inside, as in "a\nb", is
    // refused.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || holdsControlCharacter(trimmed))
        return std::unexpected(invalidCredential());
    QStringEncoder encode(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // The limit counts encoded bytes, not characters: 5000 characters of two bytes each make 10000
    // and are refused.
    const QByteArray bytes = encode(trimmed);
    // A lone surrogate cannot be written as UTF-8 without loss.
    if (encode.hasError() || bytes.size() > maximumTokenBytes)
        return std::unexpected(invalidCredential());
    return m_keychain->write(bytes, service(), QString::fromLatin1(account), false);
}

std::expected<void, NativeCloudError> NativeCloudCredentialStore::deleteSessionToken()
{
    return m_keychain->remove(service(), QString::fromLatin1(account));
}
