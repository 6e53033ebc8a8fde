// The published known answers for the cipher and digests every envelope and key derivation rests on.
#include "VectorFile.h"

#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEDigest.h"

#include <gtest/gtest.h>

namespace {

// Runs published test vectors through AES-256-GCM, HKDF and HMAC and compares the results with the
// expected bytes. Each test reads a vector file into records and passes their named fields to the
// function under test. The GCM tests first select records by key, IV and tag size, which the files
// give in bits: 256, 96 and 128 stand for 32, 12 and 16 bytes. Record counts are checked too, so a
// file that yields nothing cannot pass unnoticed.
bool isGCMCase(const VectorRecord& record, int tagBits)
{
    return record.text("[Keylen]") == "256" && record.text("[IVlen]") == "96"
        && record.text("[Taglen]") == QByteArray::number(tagBits);
}

TEST(E2EEKnownAnswerTest, AESGCMSealsNISTVectors)
{
    const auto records = readVectorFile(QStringLiteral("ciphers/AES/GCM/gcmEncryptExtIV256.rsp"));
    int checked = 0;

    for (const auto& r : records) {
        if (!isGCMCase(r, 128))
            continue;
        const QByteArray sealed = E2EEAESGCM::seal(r.bytes("Key"), r.bytes("IV"), r.bytes("PT"), r.bytes("AAD"));

        // The sealed form is the ciphertext with the tag directly behind it, so the two hex fields
        // can simply be joined.
        EXPECT_EQ(sealed.toHex(), r.text("CT") + r.text("Tag")) << "line " << r.line;
        // The in-place variant overwrites the plaintext, so the buffer starts as plaintext plus
        // room for the tag. The length passed on leaves those last 16 bytes out.
        QByteArray inPlace = r.bytes("PT") + QByteArray(E2EEAESGCM::TagLength, '\0');
        E2EEAESGCM::sealInPlace(r.bytes("Key"), r.bytes("IV"), inPlace.data(), inPlace.size() - E2EEAESGCM::TagLength,
                                r.bytes("AAD"), inPlace.data() + inPlace.size() - E2EEAESGCM::TagLength);
        EXPECT_EQ(inPlace, sealed) << "line " << r.line;
        EXPECT_EQ(E2EEAESGCM::open(r.bytes("Key"), r.bytes("IV"), sealed, r.bytes("AAD")), r.bytes("PT"))
            << "line " << r.line;
        ++checked;
    }

    // An exact count catches a filter or parser that silently drops records.
    EXPECT_EQ(checked, 375);
}

TEST(E2EEKnownAnswerTest, AESGCMOpensNISTVectorsAndRefusesEveryFailure)
{
    const auto records = readVectorFile(QStringLiteral("ciphers/AES/GCM/gcmDecrypt256.rsp"));
    int opened = 0;
    int refused = 0;

    for (const auto& r : records) {
        if (!isGCMCase(r, 128))
            continue;
        const auto plain =
            E2EEAESGCM::open(r.bytes("Key"), r.bytes("IV"), QByteArray(r.bytes("CT") + r.bytes("Tag")), r.bytes("AAD"));

        // The mere presence of this field marks a record that must not open. Such a record is not
        // asked for a plaintext.
        if (r.has("FAIL")) {
            EXPECT_FALSE(plain) << "line " << r.line;
            ++refused;
        } else {
            EXPECT_EQ(plain, r.bytes("PT")) << "line " << r.line;
            ++opened;
        }
    }

    // Both outcomes need a fair number of records, since an open that refused everything would
    // satisfy the other branch alone.
    EXPECT_GT(opened, 100);
    EXPECT_GT(refused, 100);
}

// Envelopes carry full 16-byte tags; a truncated one never opens, even when it is the right prefix.
TEST(E2EEKnownAnswerTest, AESGCMRefusesTruncatedTags)
{
    const auto records = readVectorFile(QStringLiteral("ciphers/AES/GCM/gcmDecrypt256.rsp"));
    int checked = 0;

    for (const auto& r : records) {
        // Key and IV sizes stay the supported ones, which leaves the tag length as the odd one
        // out.
        if (r.text("[Keylen]") != "256" || r.text("[IVlen]") != "96" || r.text("[Taglen]") == "128")
            continue;
        // With a 96-bit tag only 12 bytes follow the ciphertext, so the last 16 bytes would
        // include 4 that are not tag.
        EXPECT_FALSE(
            E2EEAESGCM::open(r.bytes("Key"), r.bytes("IV"), QByteArray(r.bytes("CT") + r.bytes("Tag")), r.bytes("AAD")))
            << "line " << r.line;
        ++checked;
    }

    EXPECT_GT(checked, 500);
}

TEST(E2EEKnownAnswerTest, HKDFMatchesRFC5869)
{
    const auto records = readVectorFile(QStringLiteral("KDF/rfc-5869-HKDF-SHA256.txt"));

    // Stops here on a wrong count, because the loop would pass on an empty list.
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        ASSERT_EQ(r.text("Hash"), "SHA-256");

        const QByteArray output =
            E2EEDigest::hkdfSHA256(r.bytes("IKM"), r.bytes("salt"), r.bytes("info"), r.text("L").toInt());

        EXPECT_EQ(output.toHex(), r.text("OKM")) << "COUNT " << r.text("COUNT").constData();
    }
}

TEST(E2EEKnownAnswerTest, HMACMatchesRFC4231)
{
    const auto records = readVectorFile(QStringLiteral("HMAC/rfc-4231-sha256.txt"));

    ASSERT_EQ(records.size(), 6u);
    for (const auto& r : records) {
        EXPECT_EQ(E2EEDigest::hmacSHA256(r.bytes("Key"), r.bytes("Msg")).toHex(), r.text("MD")) << "line " << r.line;
    }
}

} // namespace
