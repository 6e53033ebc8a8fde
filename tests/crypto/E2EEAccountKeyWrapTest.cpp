// The account key sealed for the recovery key and for a passkey: wraps made by another implementation open
// here, wraps made here open only for their own secret, user and method.
#include "crypto/E2EEAccountKeyWrap.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EEPasskeyWrap.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EERecoveryKey.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Reason = E2EEError::Reason;

// Both fixed wraps below were sealed for this exact id, so another value here would stop them from
// opening.
const QString userId = u"user-7f3a"_s;
const QByteArray material = QByteArray::fromHex("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");
// A recovery key is 16 bytes while a PRF output is 32; the two sealing paths each refuse the
// other's length.
const QByteArray recoveryKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray prfOutput = QByteArray::fromHex("404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f");

// Sealed apart from this code (HKDF-SHA256 with the user id as salt and the method's label as info, then
// AES-256-GCM over the header and the binding "quirewell:v1:account-key:user-7f3a:<method>"), fixed nonce.
const QByteArray recoveryWrap = QByteArray::fromHex(
    "0101050098caafb70157f36bdf1f75ded0763f88a0a1a2a3a4a5a6a7a8a9aaab08b48a72b00d232151db69d541147ad43554ea3638c0ba"
    "3903359d8148eecee71dd852d1381cb1e8db87b93d14300b23");
// The first 32 bytes equal those of the recovery wrap: version 01, suite 01, kind 05, flags 00,
// the 16-byte key id and the 12-byte nonce. The 48 bytes after them, ciphertext and tag, differ
// because the secret, the label and the binding do.
const QByteArray passkeyWrap = QByteArray::fromHex(
    "0101050098caafb70157f36bdf1f75ded0763f88a0a1a2a3a4a5a6a7a8a9aaabf04d484e7f7c96758b23669996234835630e2962e325f0"
    "18e8913c9e212ae0d1e2682961bab214ee3955ecb1f07cc836");

// Objects at namespace scope in one file are initialised from top to bottom, so this line has to
// stay below the key material it reads.
const E2EEAccountKey wrapTestAccountKey = *E2EEAccountKey::fromRawRepresentation(material);

// Draws a new key on each call, so its check differs from the fixed key's in practice. Call it
// once and keep the result when a test needs the same stranger twice.
E2EEAccountKey otherAccountKey()
{
    return *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32));
}

TEST(E2EEAccountKeyWrapTest, OpensWrapsSealedElsewhere)
{
    // The first 16 bytes of the check, 98caafb7 to 763f88, are also the key id inside both fixed
    // wraps. If this value moved, the opens below would fail on the key id rather than on anything
    // about sealing.
    ASSERT_EQ(wrapTestAccountKey.check().toHex(), "98caafb70157f36bdf1f75ded0763f886f01207453e02bf0b9bd9e4d931361ef");

    const auto byRecovery = E2EERecoveryKey::openWrap(recoveryWrap, recoveryKey, userId, wrapTestAccountKey.check());
    const auto byPasskey = E2EEPasskeyWrap::open(passkeyWrap, prfOutput, userId, wrapTestAccountKey.check());

    // Asserting before the dereference matters, since a failed open holds an error and no key; the
    // streamed message then says why it failed.
    ASSERT_TRUE(byRecovery) << byRecovery.error().message.toStdString();
    EXPECT_EQ(byRecovery->rawRepresentation(), material);
    ASSERT_TRUE(byPasskey) << byPasskey.error().message.toStdString();
    EXPECT_EQ(byPasskey->rawRepresentation(), material);
}

// Both methods must give the same envelope shape, so one loop checks them; only the secret used to
// open them again differs.
TEST(E2EEAccountKeyWrapTest, SealsAnUncompressedUnpaddedAccountKeyEnvelopeUnderTheKeysId)
{
    const auto sealedForRecovery = wrapTestAccountKey.sealForRecovery(recoveryKey, userId);
    const auto sealedForPasskey = E2EEPasskeyWrap::seal(wrapTestAccountKey, prfOutput, userId);

    for (const auto& sealed : {sealedForRecovery, sealedForPasskey}) {
        ASSERT_TRUE(sealed);
        // A 32-byte key with neither padding nor compression gives 80 bytes, the same length as
        // the fixed wraps.
        EXPECT_EQ(sealed->size(), E2EEEnvelope::Overhead + 32);
        const auto header = E2EEEnvelope::header(*sealed);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->kind, E2EEEnvelopeKind::accountKey);
        EXPECT_EQ(header->flags, 0);
        // The id comes from the account key being sealed, not from the recovery key or PRF output
        // that seals it, so both wraps carry the same one.
        EXPECT_EQ(header->keyId, wrapTestAccountKey.id());
    }
    EXPECT_EQ(E2EERecoveryKey::openWrap(*sealedForRecovery, recoveryKey, userId, wrapTestAccountKey.check())
                  ->rawRepresentation(),
              material);
    EXPECT_EQ(
        E2EEPasskeyWrap::open(*sealedForPasskey, prfOutput, userId, wrapTestAccountKey.check())->rawRepresentation(),
        material);
}

// The same secret, user and method derive the same wrapping key each time, so the nonce has to
// change between seals. Equal envelopes here would mean that a nonce was reused.
TEST(E2EEAccountKeyWrapTest, SealingTwiceGivesTwoEnvelopesThatBothOpen)
{
    const auto first = E2EEPasskeyWrap::seal(wrapTestAccountKey, prfOutput, userId);
    const auto second = E2EEPasskeyWrap::seal(wrapTestAccountKey, prfOutput, userId);

    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(E2EEPasskeyWrap::open(*first, prfOutput, userId, wrapTestAccountKey.check()));
    EXPECT_TRUE(E2EEPasskeyWrap::open(*second, prfOutput, userId, wrapTestAccountKey.check()));
}

TEST(E2EEAccountKeyWrapTest, OpensOnlyForItsOwnSecretUserMethodAndAccount)
{
    QByteArray otherRecoveryKey = recoveryKey;
    // The last byte goes from 0f to 10 and the length stays 16, so the key passes the length rule
    // and fails at authentication.
    otherRecoveryKey[15] = '\x10';
    QByteArray otherPrf = prfOutput;
    // The first byte goes from 40 to 41, again keeping the required length.
    otherPrf[0] = '\x41';
    const E2EEAccountKey other = otherAccountKey();
    struct Case {
        const char* what;
        std::expected<E2EEAccountKey, E2EEError> opened;
        Reason reason;
    };
    // Each case spoils one input and leaves the others right, so the reason can be traced to that
    // input. A wrong secret, user or method surfaces as an authentication failure. A check from
    // another account, or none, fails as a key mismatch, and an empty user id breaks the context
    // rules. The method case calls the shared open directly because it has to pair one method's
    // label with the other's object id.
    const std::vector<Case> cases{
        {"another recovery key",
         E2EERecoveryKey::openWrap(recoveryWrap, otherRecoveryKey, userId, wrapTestAccountKey.check()),
         Reason::authentication},
        {"another user",
         E2EERecoveryKey::openWrap(recoveryWrap, recoveryKey, u"user-7f3b"_s, wrapTestAccountKey.check()),
         Reason::authentication},
        {"another PRF output", E2EEPasskeyWrap::open(passkeyWrap, otherPrf, userId, wrapTestAccountKey.check()),
         Reason::authentication},
        // Same secret and label, the other method's object id: the binding tells them apart.
        {"the recovery wrap as a passkey's",
         E2EEAccountKeyWrap::open(recoveryWrap, recoveryKey, userId, E2EELabels::recoveryWrap, u"passkey"_s,
                                  wrapTestAccountKey.check()),
         Reason::authentication},
        {"another account's check", E2EERecoveryKey::openWrap(recoveryWrap, recoveryKey, userId, other.check()),
         Reason::key},
        {"no check", E2EEPasskeyWrap::open(passkeyWrap, prfOutput, userId, {}), Reason::key},
        {"an empty user id", E2EEPasskeyWrap::open(passkeyWrap, prfOutput, {}, wrapTestAccountKey.check()),
         Reason::context},
    };

    for (const Case& c : cases) {
        ASSERT_FALSE(c.opened) << c.what;
        EXPECT_EQ(c.opened.error().reason, c.reason) << c.what;
    }
}

TEST(E2EEAccountKeyWrapTest, AKeyWhoseCheckDiffersIsRefused)
{
    // The wrap opens under the account's key id, but what it holds is not the account's key.
    QByteArray check = wrapTestAccountKey.check();
    // Only the last byte changes, ef to ee. The first 16 bytes still match the key id in the
    // header, so decryption succeeds and the comparison of the whole check is what refuses the
    // key.
    check[31] = char(check[31] ^ 1);

    const auto opened = E2EERecoveryKey::openWrap(recoveryWrap, recoveryKey, userId, check);

    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), (E2EEError{Reason::check, u"The unwrapped account key does not match its check."_s}));
}

// Wrong lengths are reported as a key error with their own message, both when sealing and when
// opening, instead of as a failed authentication.
TEST(E2EEAccountKeyWrapTest, SecretsOfTheWrongLengthAreRefused)
{
    const E2EEError recoveryLength{Reason::key, u"A recovery key is 16 bytes."_s};
    const E2EEError prfLength{Reason::key, u"A passkey's PRF output is 32 bytes."_s};

    // 15 and 17 sit on either side of the accepted 16, and 32 is the length a passkey secret would
    // have.
    for (const qsizetype length : {0, 15, 17, 32}) {
        const QByteArray secret(length, 's');
        EXPECT_EQ(wrapTestAccountKey.sealForRecovery(secret, userId).error(), recoveryLength) << length;
        EXPECT_EQ(E2EERecoveryKey::openWrap(recoveryWrap, secret, userId, wrapTestAccountKey.check()).error(),
                  recoveryLength);
    }
    // 31 and 33 sit on either side of the accepted 32, and 16 is the length of a recovery key.
    for (const qsizetype length : {0, 16, 31, 33, 64}) {
        const QByteArray secret(length, 's');
        EXPECT_EQ(E2EEPasskeyWrap::seal(wrapTestAccountKey, secret, userId).error(), prfLength) << length;
        EXPECT_EQ(E2EEPasskeyWrap::open(passkeyWrap, secret, userId, wrapTestAccountKey.check()).error(), prfLength);
    }
}

} // namespace
