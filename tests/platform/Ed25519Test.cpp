// Signature checks against the test vectors of RFC 8032 (section 7.1), and what must never verify.
#include "platform/Ed25519.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Raw bytes, not hex: a 32-byte key, a message that may be empty and a 64-byte signature.
struct Vector {
    QByteArray publicKey;
    QByteArray message;
    QByteArray signature;
};

// Each signature is 128 hex digits split 63 and 65, so the two literals have to join before
// fromHex pairs them. The order matters: the test of misfits takes vectors[1] for its message
// byte, which the empty message of vectors[0] lacks.
const Vector vectors[] = {
    {QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"), QByteArray(),
     QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e0652249015"
                         "55fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b")},
    {QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"), QByteArray::fromHex("72"),
     QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69d"
                         "a085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00")},
};

TEST(Ed25519Test, theStandardVectorsVerify)
{
    for (const Vector& v : vectors)
        EXPECT_TRUE(Ed25519::verify(v.publicKey, v.message, v.signature)) << v.message.toHex().toStdString();
}

TEST(Ed25519Test, anyChangeOrMisfitVerifiesNothing)
{
    const Vector& v = vectors[1];
    QByteArray otherMessage = v.message;
    otherMessage[0] = char(otherMessage[0] ^ 1);
    QByteArray otherSignature = v.signature;
    // The last byte goes from 0x00 to 0x10. It is the top byte of the little-endian S half, so R
    // stays as it was.
    otherSignature[63] = char(otherSignature[63] ^ 0x10);
    const struct {
        const char* name;
        QByteArray key, message, signature;
    } cases[] = {
        {"message changed", v.publicKey, otherMessage, v.signature},
        {"signature changed", v.publicKey, v.message, otherSignature},
        {"another key", vectors[0].publicKey, v.message, v.signature},
        {"key too short", v.publicKey.left(31), v.message, v.signature},
        {"signature too long", v.publicKey, v.message, v.signature + '\0'},
        {"no key", QByteArray(), v.message, v.signature},
        {"no signature", v.publicKey, v.message, QByteArray()},
    };
    // Each case departs from a valid triple in one respect. The 65-byte signature still begins
    // with the 64 valid bytes, so its length alone has to refuse it.
    for (const auto& c : cases)
        EXPECT_FALSE(Ed25519::verify(c.key, c.message, c.signature)) << c.name;
}

} // namespace
