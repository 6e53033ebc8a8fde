// The pairing commitment and the six-digit code both devices show.
#include "crypto/E2EEError.h"
#include "crypto/E2EEPairing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the pairing commitment, which is SHA-256 over a key and then the nonce, and the six-digit
// code made from both keys and the nonce. The sample keys are 0x04 and 64 bytes counting up,
// picked without regard to the curve, so the form of a key is what counts here. The last test
// covers the text names of E2EEError's reasons.
QByteArray point(char first)
{
    QByteArray key(1, '\x04');
    for (int i = 0; i < 64; ++i)
        key.append(char(first + i));
    return key;
}

const QByteArray requester = point(1);
const QByteArray approver = point(101);
const QByteArray nonce(32, '\xAA');

TEST(E2EEPairingTest, CommitmentIsSHA256OfKeyThenNonce)
{
    const auto commitment = E2EEPairing::commitment(requester, nonce);

    ASSERT_TRUE(commitment);
    EXPECT_EQ(commitment->toHex(), "89ae688d4de3b5de1e69457e648c9c97346357ed16805cc7dfe55fe15bb8e19f");
    EXPECT_EQ(E2EEPairing::commitment(requester, nonce), commitment);
    EXPECT_NE(E2EEPairing::commitment(requester, QByteArray(32, '\xAB')), commitment);
}

TEST(E2EEPairingTest, CodeDependsOnRoles)
{
    // Swapping the keys changes the code, so both devices must pass the requester's key first to
    // show the same digits.
    EXPECT_EQ(E2EEPairing::code(requester, approver, nonce), u"048407"_s);
    EXPECT_EQ(E2EEPairing::code(approver, requester, nonce), u"778138"_s);
}

TEST(E2EEPairingTest, CodeOfDigestPrefix)
{
    // The first four bytes are read as a big-endian number and its last six decimal digits kept:
    // 0xffffffff is 4,294,967,295, which gives 967295. A fifth byte changes nothing, and small
    // numbers get leading zeros.
    const std::vector<std::pair<QByteArray, QString>> cases{
        {QByteArray::fromHex("0000002a"), u"000042"_s},
        {QByteArray::fromHex("ffffffff"), u"967295"_s},
        {QByteArray::fromHex("00000000ff"), u"000000"_s},
        {QByteArray::fromHex("000f4240"), u"000000"_s}, // exactly 1,000,000
    };

    for (const auto& [digest, code] : cases)
        EXPECT_EQ(E2EEPairing::codeOfDigest(digest), code) << digest.toHex().toStdString();
}

TEST(E2EEPairingTest, RefusesKeysOfAnotherForm)
{
    const E2EEError refused{E2EEError::Reason::key, u"A pairing public key is a 65-byte uncompressed P-256 point."_s};
    QByteArray compressedPrefix = requester;
    compressedPrefix[0] = '\x02';
    // One byte short, one byte long, the right length with a wrong prefix, and empty.
    const std::vector<QByteArray> badKeys{requester.first(64), requester + 'x', compressedPrefix, QByteArray()};

    for (const QByteArray& bad : badKeys) {
        EXPECT_EQ(E2EEPairing::commitment(bad, nonce).error(), refused) << bad.size();
        EXPECT_EQ(E2EEPairing::code(bad, approver, nonce).error(), refused);
        EXPECT_EQ(E2EEPairing::code(requester, bad, nonce).error(), refused);
    }
}

TEST(E2EEErrorTest, ReasonsReadOnlyTheirOwnNames)
{
    EXPECT_EQ(E2EEError::reasonFromRawValue(u"authentication"), E2EEError::Reason::authentication);
    EXPECT_EQ(E2EEError::rawValue(E2EEError::Reason::compression), u"compression"_s);
    // Names are matched with their case, and empty text names no reason.
    EXPECT_FALSE(E2EEError::reasonFromRawValue(u"Key"));
    EXPECT_FALSE(E2EEError::reasonFromRawValue(u""));
}

} // namespace
