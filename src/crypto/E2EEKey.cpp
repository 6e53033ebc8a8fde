/*
 * Builds keys from length-checked bytes and wipes the key bytes on destruction. The id is not
 * wiped, as envelopes carry it in clear.
 */
#include "crypto/E2EEKey.h"

#include <openssl/crypto.h>

#include <algorithm>

std::optional<E2EEKey> E2EEKey::make(QByteArray id, QByteArrayView keyBytes)
{
    if (keyBytes.size() != KeyLength)
        return std::nullopt;
    E2EEKey key;
    key.m_id = std::move(id);
    std::copy_n(keyBytes.data(), KeyLength, key.m_key.begin());
    return key;
}

std::optional<E2EEKey> E2EEKey::fromRaw(QByteArrayView raw)
{
    if (raw.size() != RawLength)
        return std::nullopt;
    return make(raw.first(IdLength).toByteArray(), raw.sliced(IdLength));
}

E2EEKey::~E2EEKey()
{
    // A plain memset on a dying object could be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(m_key.data(), m_key.size());
}

QByteArray E2EEKey::raw() const
{
    QByteArray bytes;
    bytes.reserve(m_id.size() + KeyLength);
    bytes.append(m_id);
    bytes.append(m_key.data(), KeyLength);
    return bytes;
}
