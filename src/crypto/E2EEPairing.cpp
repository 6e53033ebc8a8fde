#include "crypto/E2EEPairing.h"

#include <QtGlobal>

#include <openssl/evp.h>

#include <initializer_list>
#include <memory>

using namespace Qt::StringLiterals;

namespace E2EEPairing {

namespace {

constexpr qsizetype PublicKeyLength = 65;

QByteArray sha256(std::initializer_list<QByteArrayView> parts)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    for (const QByteArrayView part : parts)
        ok = ok && EVP_DigestUpdate(context.get(), part.data(), size_t(part.size())) == 1;
    ok = ok && EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) == 1;
    // Hashing in memory fails only when the library cannot allocate; there is no digest to fall back on.
    if (!ok || length != 32)
        qFatal("SHA-256 failed.");
    return digest;
}

} // namespace

std::expected<void, E2EEError> requirePublicKey(QByteArrayView publicKey)
{
    if (publicKey.size() != PublicKeyLength || static_cast<unsigned char>(publicKey[0]) != 0x04)
        return std::unexpected(E2EEError{E2EEError::Reason::key,
                                         u"A pairing public key is a 65-byte uncompressed P-256 point."_s});
    return {};
}

std::expected<QByteArray, E2EEError> commitment(QByteArrayView publicKey, QByteArrayView nonce)
{
    if (auto checked = requirePublicKey(publicKey); !checked)
        return std::unexpected(checked.error());
    return sha256({publicKey, nonce});
}

std::expected<QString, E2EEError> code(QByteArrayView requesterPublicKey, QByteArrayView approverPublicKey,
                                       QByteArrayView requesterNonce)
{
    for (const QByteArrayView key : {requesterPublicKey, approverPublicKey}) {
        if (auto checked = requirePublicKey(key); !checked)
            return std::unexpected(checked.error());
    }
    return codeOfDigest(sha256({requesterPublicKey, approverPublicKey, requesterNonce}));
}

QString codeOfDigest(QByteArrayView digest)
{
    Q_ASSERT(digest.size() >= 4);
    const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(digest[i])); };
    const quint32 number = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    return u"%1"_s.arg(number % 1'000'000, 6, 10, QChar(u'0'));
}

} // namespace E2EEPairing
