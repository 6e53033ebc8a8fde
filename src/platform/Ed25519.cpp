/*
 * Checks one signature by making an OpenSSL key from the raw bytes and running a single
 * verification call, with any failure on the way answered as false.
 */
#include "platform/Ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace Ed25519 {

bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named, because Ed25519 does its own hashing.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // An empty view may carry a null pointer, which OpenSSL refuses even with a zero length.
    static const unsigned char empty = 0;
    const auto* bytes = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    // Compared with 1 because OpenSSL may return a negative number for an error, which a plain
    // truth test would take as success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            size_t(signature.size()), bytes, size_t(message.size()))
        == 1;
}

} // namespace Ed25519
