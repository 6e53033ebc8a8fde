/*
 * Wraps OpenSSL's EVP interfaces so that hashing, keyed hashing and key derivation return plain
 * byte arrays. The single-view forms pass a one-element list to the multi-part forms, which feed
 * the parts in order into one context, so the result depends on the joined bytes and not on where
 * they were split. No state outlives a call, since the contexts are held by unique_ptr. A failing
 * OpenSSL step clears ok or fails the final test, and both end in qFatal, so callers have no error
 * to handle.
 */
#include "crypto/E2EEDigest.h"

#include <QtGlobal>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

namespace E2EEDigest {

namespace {

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}
const unsigned char* bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

// A non-null pointer for empty views: OpenSSL refuses null even with a zero length in places.
void* param(QByteArrayView data)
{
    // Static, so the address is still valid when OpenSSL reads the parameter after this function
    // has returned.
    static const char empty = 0;
    return const_cast<char*>(data.isEmpty() ? &empty : data.data());
}

} // namespace

QByteArray sha256(QByteArrayView data)
{
    // The braces select the initializer_list overload; a plain sha256(data) would call itself
    // without end.
    return sha256({data});
}

QByteArray sha256(std::initializer_list<QByteArrayView> parts)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray digest(Length, Qt::Uninitialized);
    unsigned int length = 0;
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    // Once ok is false the short circuit skips the remaining updates, and the test after the loop
    // reports the failure.
    for (const QByteArrayView part : parts)
        ok = ok && EVP_DigestUpdate(context.get(), part.data(), size_t(part.size())) == 1;
    ok = ok && EVP_DigestFinal_ex(context.get(), bytes(digest), &length) == 1;
    // The buffer starts uninitialised, so it counts as a digest only if exactly 32 bytes were
    // written.
    if (!ok || length != Length)
        qFatal("SHA-256 failed.");
    return digest;
}

QByteArray hmacSHA256(QByteArrayView key, QByteArrayView data)
{
    return hmacSHA256(key, {data});
}

QByteArray hmacSHA256(QByteArrayView key, std::initializer_list<QByteArrayView> parts)
{
    const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    // A failed fetch leaves context null too, so the one check on context below covers both steps.
    const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr,
                                                                            EVP_MAC_CTX_free);
    // A writable array because the parameter constructor takes a non-const char pointer; size 0
    // there means the length is found with strlen.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    QByteArray digest(Length, Qt::Uninitialized);
    size_t length = 0;
    // An empty key is still a key to HMAC; a null pointer would mean "keep the previous one".
    bool ok = context
        && EVP_MAC_init(context.get(), static_cast<const unsigned char*>(param(key)), size_t(key.size()), params) == 1;
    for (const QByteArrayView part : parts)
        ok = ok && EVP_MAC_update(context.get(), bytes(part), size_t(part.size())) == 1;
    ok = ok && EVP_MAC_final(context.get(), bytes(digest), &length, size_t(digest.size())) == 1;
    if (!ok || length != size_t(Length))
        qFatal("HMAC-SHA256 failed.");
    return digest;
}

QByteArray hkdfSHA256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info, qsizetype length)
{
    // HKDF numbers its output blocks with a single byte, which allows 255 blocks of 32 bytes, or
    // 8160 in all.
    Q_ASSERT(length > 0 && length <= 255 * Length);
    const std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    const std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr,
                                                                            EVP_KDF_CTX_free);
    char digestName[] = "SHA256";
    // Room for digest, key, salt, info and the end marker. Without a salt the marker lands at
    // index 3 instead of 4, and OpenSSL stops reading there.
    OSSL_PARAM params[5];
    int count = 0;
    params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0);
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, param(inputKey), size_t(inputKey.size()));
    // Without a salt OpenSSL uses HashLen zero bytes, as the RFC does.
    if (!salt.isEmpty())
        params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, param(salt), size_t(salt.size()));
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, param(info), size_t(info.size()));
    params[count] = OSSL_PARAM_construct_end();
    QByteArray output(length, Qt::Uninitialized);
    if (!context || EVP_KDF_derive(context.get(), bytes(output), size_t(length), params) != 1)
        qFatal("HKDF-SHA256 failed.");
    return output;
}

} // namespace E2EEDigest
