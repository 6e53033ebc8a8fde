// Checked X25519: RFC 7748's known answers, and the refusal of wrong sizes and low-order points.
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEX25519.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks E2EEX25519 against published answers and against input it must refuse. privateKey() turns
// 32 bytes into a key object, and sharedSecret() joins that key to the other side's public bytes;
// both hand back an error for a wrong size, and sharedSecret() also for a low-order point. The
// constants below serve several tests and are not changed by them. The last test covers how long a
// copied key stays usable.
QByteArray fromHex(const char* text)
{
    return QByteArray::fromHex(text);
}

// RFC 7748, section 6.1.
const QByteArray alicePrivate = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray x25519AlicePublic = fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const QByteArray bobPrivate = fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const QByteArray x25519BobPublic = fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
// One value serves both directions: Alice's private key with Bob's public key, and the reverse.
const QByteArray shared = fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");

TEST(E2EEX25519Test, DiffieHellmanOfRFC7748)
{
    const auto alice = E2EEX25519::privateKey(alicePrivate);
    const auto bob = E2EEX25519::privateKey(bobPrivate);

    ASSERT_TRUE(alice && bob);
    EXPECT_EQ(alice->publicKey(), x25519AlicePublic);
    EXPECT_EQ(bob->publicKey(), x25519BobPublic);
    // raw() gives back the bytes as they were passed in, not the clamped scalar: the first byte
    // stays 0x77, where clamping would make it 0x70.
    EXPECT_EQ(alice->raw(), alicePrivate);
    EXPECT_EQ(E2EEX25519::sharedSecret(*alice, x25519BobPublic), shared);
    EXPECT_EQ(E2EEX25519::sharedSecret(*bob, x25519AlicePublic), shared);
}

TEST(E2EEX25519Test, ScalarMultiplicationOfRFC7748)
{
    // Section 5.2: a scalar and an input u-coordinate (the second with its top bit set, which is ignored).
    const std::vector<std::array<QByteArray, 3>> cases{
        {fromHex("a54f4c828768a77796d343651b334a1868cc800ff7302462a754596d7106aaec"),
         fromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"),
         fromHex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552")},
        {fromHex("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d"),
         fromHex("e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493"),
         fromHex("95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957")},
    };

    // The second u ends in 0x93. With the top bit masked off it counts as 0x13, so the expected
    // answer comes out only if that bit is ignored.
    for (const auto& [scalar, u, expected] : cases) {
        const auto key = E2EEX25519::privateKey(scalar);
        ASSERT_TRUE(key);
        EXPECT_EQ(E2EEX25519::sharedSecret(*key, u), expected) << scalar.toHex().toStdString();
    }
}

TEST(E2EEX25519Test, IteratedScalarMultiplicationOfRFC7748)
{
    // Section 5.2: k = u = 9, then k becomes the result and u the previous k; after 1 and 1,000 rounds.
    QByteArray k = fromHex("0900000000000000000000000000000000000000000000000000000000000000");
    QByteArray u = k;
    std::map<int, QByteArray> found;

    // Each round feeds on the one before, so a single wrong result spoils all that follow; this
    // reaches many more inputs than the fixed cases.
    for (int round = 1; round <= 1000; ++round) {
        const auto key = E2EEX25519::privateKey(k);
        ASSERT_TRUE(key);
        const auto result = E2EEX25519::sharedSecret(*key, u);
        ASSERT_TRUE(result) << round;
        // u must take the old k before k is overwritten, or both would hold the new result.
        u = k;
        k = *result;
        if (round == 1 || round == 1000)
            found[round] = k;
    }

    EXPECT_EQ(found[1], fromHex("422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"));
    EXPECT_EQ(found[1000], fromHex("684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51"));
}

TEST(E2EEX25519Test, RefusesLowOrderPoints)
{
    const E2EEError lowOrder{E2EEError::Reason::key, u"That X25519 public key is a low-order point."_s};
    // Coordinates are little-endian, so p = 2^255 − 19 starts with 0xed and ends with 0x7f. p and
    // p + 1 are second spellings of 0 and 1. The order of each of these points divides 8 and a
    // clamped scalar is a multiple of 8, so the product is zero whatever the private key.
    const std::vector<std::pair<const char*, QByteArray>> points{
        {"0", fromHex("0000000000000000000000000000000000000000000000000000000000000000")},
        {"1", fromHex("0100000000000000000000000000000000000000000000000000000000000000")},
        {"order 8", fromHex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800")},
        {"order 8, other", fromHex("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157")},
        {"p - 1", fromHex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
        {"p", fromHex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
        {"p + 1", fromHex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")},
    };
    const auto alice = E2EEX25519::privateKey(alicePrivate);
    // A second, unrelated private key shows that the refusal comes from the point. It is a fixed
    // scalar, so each run checks the same values.
    const auto random =
        E2EEX25519::privateKey(fromHex("a54f4c828768a77796d343651b334a1868cc800ff7302462a754596d7106aaec"));
    ASSERT_TRUE(alice && random);

    for (const auto& [name, point] : points) {
        EXPECT_EQ(E2EEX25519::sharedSecret(*alice, point).error(), lowOrder) << name;
        EXPECT_EQ(E2EEX25519::sharedSecret(*random, point).error(), lowOrder) << name;
    }
}

TEST(E2EEX25519Test, RefusesWrongSizesNamingBoth)
{
    const auto alice = E2EEX25519::privateKey(alicePrivate);
    ASSERT_TRUE(alice);

    // The message carries the size that was passed, so the test sees that the real length is
    // reported and not just a general refusal.
    EXPECT_EQ(E2EEX25519::privateKey(alicePrivate.first(31)).error(),
              (E2EEError{E2EEError::Reason::key, u"An X25519 private key is 32 bytes, not 31."_s}));
    EXPECT_EQ(E2EEX25519::privateKey({}).error().message, u"An X25519 private key is 32 bytes, not 0."_s);
    // The constant is copied before a byte is added, which leaves x25519BobPublic as it was for
    // the other tests.
    EXPECT_EQ(E2EEX25519::sharedSecret(*alice, QByteArray(x25519BobPublic).append('\0')).error(),
              (E2EEError{E2EEError::Reason::key, u"An X25519 public key is 32 bytes, not 33."_s}));
    EXPECT_EQ(E2EEX25519::sharedSecret(*alice, {}).error().message, u"An X25519 public key is 32 bytes, not 0."_s);
}

TEST(E2EEX25519Test, CopiesShareOneKey)
{
    // The optional lets the copy be declared outside the block before there is a key to put in it.
    std::optional<E2EEX25519::PrivateKey> copy;
    {
        const auto alice = E2EEX25519::privateKey(alicePrivate);
        ASSERT_TRUE(alice);
        // The first key object is destroyed at the end of this block, so the checks below pass
        // only if the copy keeps the key material alive by itself.
        copy = *alice;
    }

    EXPECT_EQ(copy->publicKey(), x25519AlicePublic);
    EXPECT_EQ(E2EEX25519::sharedSecret(*copy, x25519BobPublic), shared);
}

} // namespace
