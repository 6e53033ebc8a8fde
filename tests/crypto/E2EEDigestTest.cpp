/*
 * Compares SHA-256, HMAC, HKDF and AES-256-GCM with fixed answers, so a change in how the library
 * underneath is called shows up as a different byte string. The digest cases also feed one message
 * in several parts, which must give the same result as the joined message. The GCM case seals a
 * short text once, then opens it with one input altered at a time. Each altered open must yield
 * nothing, and only the untouched set returns the plaintext.
 */
#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEDigest.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(E2EEDigest, KnownAnswers)
{
    EXPECT_EQ(E2EEDigest::sha256(QByteArrayView("abc")).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Parts are run together with no separator or length between them, and an empty part adds
    // nothing.
    EXPECT_EQ(E2EEDigest::sha256({QByteArrayView("a"), QByteArrayView(""), QByteArrayView("bc")}),
              E2EEDigest::sha256(QByteArrayView("abc")));
    EXPECT_EQ(E2EEDigest::hmacSHA256("Jefe", QByteArrayView("what do ya want for nothing?")).toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(E2EEDigest::hmacSHA256("Jefe", {"what do ya ", "want for nothing?"}).toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key is a valid HMAC key, not "no key".
    EXPECT_EQ(E2EEDigest::hmacSHA256("", QByteArrayView("")).toHex(),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");

    const QByteArray inputKey(22, '\x0b');
    // 42 bytes is more than one 32-byte SHA-256 block, so the expansion has to chain a second
    // block and cut it short.
    EXPECT_EQ(
        E2EEDigest::hkdfSHA256(inputKey, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42).toHex(),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(E2EEDigest::hkdfSHA256(inputKey, {}, {}, 42).toHex(),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(E2EEAESGCM, SealsKnownAnswersAndRefusesAnyChange)
{
    const QByteArray key(32, '\0');
    const QByteArray nonce(12, '\0');
    // With no plaintext the output is just the 16-byte tag.
    EXPECT_EQ(E2EEAESGCM::seal(key, nonce, {}, {}).toHex(), "530f8afbc74536b9a963b4f1c4cb738b");
    const QByteArray sealed = E2EEAESGCM::seal(key, nonce, QByteArray(16, '\0'), {});
    EXPECT_EQ(sealed.toHex(), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");

    const QByteArray plaintext = "a line of dialogue";
    const QByteArray withData = E2EEAESGCM::seal(key, nonce, plaintext, "header");
    EXPECT_EQ(E2EEAESGCM::open(key, nonce, withData, "header"), plaintext);
    EXPECT_FALSE(E2EEAESGCM::open(key, nonce, withData, "headex"));
    EXPECT_FALSE(E2EEAESGCM::open(QByteArray(32, '\1'), nonce, withData, "header"));
    EXPECT_FALSE(E2EEAESGCM::open(key, QByteArray(12, '\1'), withData, "header"));
    // This covers 34 bytes, 18 of ciphertext and 16 of tag, so damage to either part is caught.
    for (qsizetype i = 0; i < withData.size(); ++i) {
        QByteArray changed = withData;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_FALSE(E2EEAESGCM::open(key, nonce, changed, "header")) << "byte " << i;
    }
    // 15 bytes cannot even hold a tag, so this must be refused without reading before the start of
    // the input.
    EXPECT_FALSE(E2EEAESGCM::open(key, nonce, withData.first(15), "header"));
    EXPECT_FALSE(E2EEAESGCM::open(key, nonce, withData.chopped(1), "header"));
}

} // namespace
