/*
 * Builds an account key from raw bytes, computing its check and id on the spot, and derives
 * further keys and tags from the material by label. Derivations run through derivedBytes, and the
 * temporary secrets made here are wiped as soon as they have been used.
 */
#include "crypto/E2EEAccountKey.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"

#include <openssl/crypto.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArrayView view(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

} // namespace

std::expected<E2EEAccountKey, E2EEError> E2EEAccountKey::fromRawRepresentation(QByteArrayView raw)
{
    if (raw.size() != Length)
        return std::unexpected(E2EEError{E2EEError::Reason::key, u"An account key is 32 bytes."_s});
    E2EEAccountKey key;
    std::copy_n(raw.data(), Length, key.m_material.begin());
    // Needs the material copied in first. The id is the first 16 of the check's 32 bytes, so check
    // and id always belong to the same key.
    key.m_check = E2EEDigest::hmacSHA256(key.material(), view(E2EELabels::accountCheck));
    key.m_id = key.m_check.first(IdLength);
    return key;
}

std::expected<E2EEAccountKey, E2EEError> E2EEAccountKey::fromRawRepresentation(QByteArrayView raw,
                                                                               QByteArrayView expectedCheck)
{
    auto key = fromRawRepresentation(raw);
    // A wrong length skips this comparison and returns with its own reason, key, rather than
    // check.
    if (key && !E2EEBytes::equal(key->check(), expectedCheck))
        return std::unexpected(
            E2EEError{E2EEError::Reason::check, u"The unwrapped account key does not match its check."_s});
    return key;
}

E2EEAccountKey::~E2EEAccountKey()
{
    // Unlike a plain memset, this call is not optimised away. Each copy of the key wipes its own
    // array.
    OPENSSL_cleanse(m_material.data(), m_material.size());
}

QByteArray E2EEAccountKey::rawRepresentation() const
{
    return material().toByteArray();
}

QByteArray E2EEAccountKey::derivedBytes(std::string_view label) const
{
    return E2EEDigest::hkdfSHA256(material(), {}, view(label), Length);
}

E2EEKey E2EEAccountKey::derivedKey(std::string_view label) const
{
    QByteArray bytes = derivedBytes(label);
    E2EEKey key = *E2EEKey::make(m_id, bytes);
    E2EEBytes::wipe(bytes);
    return key;
}

QString E2EEAccountKey::documentLineageTag(const QString& userId, const QString& documentId) const
{
    QByteArray key = derivedBytes(E2EELabels::lineage);
    const QByteArray message =
        view(E2EELabels::lineagePrefix).toByteArray() + userId.toUtf8() + ':' + documentId.toUtf8();
    const QByteArray tag = E2EEDigest::hmacSHA256(key, message);
    E2EEBytes::wipe(key);
    // 16 of the HMAC's 32 bytes are kept: 15 of them give 20 characters and the last one 2 more,
    // hence 22.
    return E2EEBytes::base64URL(QByteArrayView(tag).first(16));
}
