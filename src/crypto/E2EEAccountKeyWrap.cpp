/*
 * Seals and opens the account key under a key derived from an unlock secret. Both directions go
 * through wrappingKey and context, so a change to either helper must keep existing wraps readable.
 */
#include "crypto/E2EEAccountKeyWrap.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"

namespace E2EEAccountKeyWrap {

namespace {

E2EEKey wrappingKey(QByteArrayView secret, const QString& userId, std::string_view label, QByteArray keyId)
{
    QByteArray derived =
        E2EEDigest::hkdfSHA256(secret, userId.toUtf8(), QByteArrayView(label.data(), qsizetype(label.size())));
    E2EEKey key = *E2EEKey::make(std::move(keyId), derived);
    E2EEBytes::wipe(derived);
    return key;
}

E2EEContext context(const QString& userId, const QString& objectId)
{
    // Revision, run id and sender stay empty: E2EEContext::binding refuses the last two for this
    // kind, and a revision would add a part to the bound text.
    return E2EEContext{E2EEEnvelopeKind::accountKey, userId, objectId, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

std::expected<QByteArray, E2EEError> seal(const E2EEAccountKey& accountKey, QByteArrayView secret,
                                          const QString& userId, std::string_view label, const QString& objectId)
{
    const E2EEKey key = wrappingKey(secret, userId, label, accountKey.id());
    QByteArray raw = accountKey.rawRepresentation();
    auto sealed = E2EEEnvelope::seal(raw, key, context(userId, objectId), false);
    // Runs before the result is looked at, so the raw bytes go whether sealing worked or not.
    E2EEBytes::wipe(raw);
    return sealed;
}

std::expected<E2EEAccountKey, E2EEError> open(QByteArrayView wrap, QByteArrayView secret, const QString& userId,
                                              std::string_view label, const QString& objectId,
                                              QByteArrayView accountCheck)
{
    const E2EEKey key = wrappingKey(
        secret, userId, label, accountCheck.first(qMin(accountCheck.size(), E2EEAccountKey::IdLength)).toByteArray());
    auto raw = E2EEEnvelope::open(wrap, key, context(userId, objectId));
    if (!raw)
        return std::unexpected(raw.error());
    // Opening the envelope shows that secret, user and object id fit; comparing the check then
    // shows that the content is the expected account key. Content that is not 32 bytes long is
    // refused here too.
    auto accountKey = E2EEAccountKey::fromRawRepresentation(*raw, accountCheck);
    E2EEBytes::wipe(*raw);
    return accountKey;
}

} // namespace E2EEAccountKeyWrap
