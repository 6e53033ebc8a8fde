/*
 * Moves the account key between its typed form and the raw bytes the keychain stores, one item per
 * user under the store's service name. load and store both name the item through account(), so a
 * changed prefix would leave existing items unfound.
 */
#include "service/encryption/NativeAccountKeyStore.h"

#include "service/NativeKeychain.h"

#include "crypto/E2EEBytes.h"

using namespace Qt::StringLiterals;

NativeAccountKeyStore::NativeAccountKeyStore(std::shared_ptr<NativeKeychain> keychain, QString service)
    : m_keychain(std::move(keychain))
    , m_service(std::move(service))
{
    // Tests the member because the parameter has been moved from by now.
    Q_ASSERT(m_keychain);
}

NativeAccountKeyStore::~NativeAccountKeyStore() = default;

QString NativeAccountKeyStore::account(const QString& userId)
{
    return u"e2ee-account-key."_s + userId;
}

std::expected<std::optional<E2EEAccountKey>, NativeCloudError> NativeAccountKeyStore::load(const QString& userId) const
{
    auto read = m_keychain->read(m_service, account(userId));
    if (!read)
        return std::unexpected(read.error());
    // The read succeeded but found no item, which is not an error.
    if (!*read)
        return std::optional<E2EEAccountKey>();
    // Bytes that are no account key read as no copy at all: the writer unlocks another way.
    auto key = E2EEAccountKey::fromRawRepresentation(**read);
    // Wiped before the key is checked, so the raw bytes are cleared whether or not they parsed.
    E2EEBytes::wipe(**read);
    if (!key)
        return std::optional<E2EEAccountKey>();
    return std::optional<E2EEAccountKey>(std::move(*key));
}

std::expected<void, NativeCloudError> NativeAccountKeyStore::store(const E2EEAccountKey& key, const QString& userId,
                                                                   bool inICloudKeychain) const
{
    QByteArray raw = key.rawRepresentation();
    const auto written = m_keychain->write(raw, m_service, account(userId), inICloudKeychain);
    // Wiped before the result is looked at, so a failed write clears them too.
    E2EEBytes::wipe(raw);
    if (written)
        return {};
    return std::unexpected(NativeCloudError::credential(
        inICloudKeychain ? u"Quirewell couldn't save your key in iCloud Keychain."_s
                         : u"Quirewell couldn't save your key in this computer's keychain."_s));
}
