/*
 * Hashes the pairing inputs with SHA-256 into a requester's commitment and a short code; both
 * check the form of each public key first, and codeOfDigest cuts the code from the digest.
 */
#include "crypto/E2EEPairing.h"

#include "crypto/E2EEDigest.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace E2EEPairing {

namespace {

constexpr qsizetype PublicKeyLength = 65;

} // namespace

std::expected<void, E2EEError> requirePublicKey(QByteArrayView publicKey)
{
    // The size test comes first, so the first byte is read only when there is one.
    if (publicKey.size() != PublicKeyLength || static_cast<unsigned char>(publicKey[0]) != 0x04)
        return std::unexpected(
            E2EEError{E2EEError::Reason::key, u"A pairing public key is a 65-byte uncompressed P-256 point."_s});
    return {};
}

std::expected<QByteArray, E2EEError> commitment(QByteArrayView publicKey, QByteArrayView nonce)
{
    if (auto checked = requirePublicKey(publicKey); !checked)
        return std::unexpected(checked.error());
    return E2EEDigest::sha256({publicKey, nonce});
}

std::expected<QString, E2EEError> code(QByteArrayView requesterPublicKey, QByteArrayView approverPublicKey,
                                       QByteArrayView requesterNonce)
{
    for (const QByteArrayView key : {requesterPublicKey, approverPublicKey}) {
        if (auto checked = requirePublicKey(key); !checked)
            return std::unexpected(checked.error());
    }
    return codeOfDigest(E2EEDigest::sha256({requesterPublicKey, approverPublicKey, requesterNonce}));
}

QString codeOfDigest(QByteArrayView digest)
{
    Q_ASSERT(digest.size() >= 4);
    // Going through unsigned char keeps bytes from 0x80 up from spreading a sign over the higher
    // bits. The bytes 00 0F 42 41 read as 1,000,001, which gives the code 000001.
    const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(digest[i])); };
    const quint32 number = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    return u"%1"_s.arg(number % 1'000'000, 6, 10, QChar(u'0'));
}

} // namespace E2EEPairing
