// Identity keys: the key id, the sealed private half, and what opening it refuses.
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EEX25519.h"

#include "E2EETestPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Creates identity key pairs under fixed account keys, opens them again and checks which error
// each mismatch gives. Sealing wraps the private half with a key derived from the account, in an
// envelope bound to the user id and to the id of the public key. Opening therefore needs the same
// account, user and public key that sealing had. Where a test needs a payload that a created key
// would not hold, sealedAsIdentityKey builds the envelope directly.
const E2EEAccountKey account = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x01'));
const E2EEAccountKey otherAccount = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x02'));
const QString writer = u"user-writer"_s;

// Seals any payload exactly as the identity key's own sealing does, to test what opening makes of it.
QByteArray sealedAsIdentityKey(QByteArrayView payload, QByteArrayView publicKey)
{
    // This has to equal the context that open builds for the same user and public key. Otherwise a
    // case would stop at an authentication error and never reach the checks on the payload.
    E2EEContext context;
    context.kind = E2EEEnvelopeKind::identityKey;
    context.userId = writer;
    context.objectId = E2EEBytes::base64URL(E2EEIdentityKey::keyId(publicKey));
    // Both switches are off, as for a created key, whose header flags are 0. The result is
    // dereferenced unchecked, so callers must pass input that seal accepts.
    return *E2EEEnvelope::seal(payload, account.derivedKey(E2EELabels::identityKeyWrap), context, false, false);
}

TEST(E2EEIdentityKeyTest, KeyIdIsTheHashPrefixOfThePublicKey)
{
    const QByteArray publicKey =
        QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");

    const QByteArray keyId = E2EEIdentityKey::keyId(publicKey);

    // Sixteen bytes give 32 hex digits here and 22 base64url characters below, where the two
    // padding characters are left out.
    EXPECT_EQ(keyId.toHex(), "300c9c9603b92a4b39ed3958bf924011");
    EXPECT_EQ(E2EEBytes::base64URL(keyId), u"MAyclgO5Kks57TlYv5JAEQ"_s);
    // The id is computed without a length check, so even an empty key yields 16 bytes. A wrong
    // length is refused by open instead.
    EXPECT_EQ(E2EEIdentityKey::keyId({}).size(), 16);
}

TEST(E2EEIdentityKeyTest, CreatedKeyOpensAgain)
{
    const auto created = E2EEIdentityKey::create(account, writer);
    ASSERT_TRUE(created);

    const auto opened = E2EEIdentityKey::open(created->sealed, account, writer, created->publicKey);

    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    EXPECT_EQ(opened->publicKey(), created->publicKey);
    EXPECT_EQ(opened->raw(), created->privateKey.raw());
    EXPECT_EQ(created->privateKey.publicKey(), created->publicKey);
    EXPECT_EQ(created->keyId, E2EEIdentityKey::keyId(created->publicKey));
    const QString keyIdText = E2EEBytes::base64URL(created->keyId);
    EXPECT_EQ(keyIdText.size(), 22);
    EXPECT_FALSE(keyIdText.contains(u'='));
    // Neither compressed nor padded: header, 32 key bytes, tag.
    const auto header = E2EEEnvelope::header(created->sealed);
    ASSERT_TRUE(header);
    // The header takes 32 bytes and the tag 16, so 32 + 32 + 16 = 80.
    EXPECT_EQ(created->sealed.size(), 80);
    EXPECT_EQ(header->kind, E2EEEnvelopeKind::identityKey);
    EXPECT_EQ(header->flags, 0);
    // The header names the account key that the envelope was sealed under, not the id of the
    // identity key inside it.
    EXPECT_EQ(header->keyId, account.id());
}

TEST(E2EEIdentityKeyTest, EachCreatedKeyIsNew)
{
    const auto first = E2EEIdentityKey::create(account, writer);
    const auto second = E2EEIdentityKey::create(account, writer);

    ASSERT_TRUE(first && second);
    EXPECT_NE(first->publicKey, second->publicKey);
    EXPECT_NE(first->keyId, second->keyId);
}

TEST(E2EEIdentityKeyTest, OpeningForAnotherOwnerOrKeyFailsInTheEnvelope)
{
    const auto created = E2EEIdentityKey::create(account, writer);
    const auto other = E2EEIdentityKey::create(account, writer);
    ASSERT_TRUE(created && other);

    // The user id is part of the authenticated context, so a wrong one shows up only as failed
    // authentication.
    EXPECT_EQ(E2EEIdentityKey::open(created->sealed, account, u"user-other"_s, created->publicKey).error().reason,
              E2EEError::Reason::authentication);
    // The account key's id stands in the header, so a wrong account gets a reason of its own.
    EXPECT_EQ(E2EEIdentityKey::open(created->sealed, otherAccount, writer, created->publicKey).error(),
              (E2EEError{E2EEError::Reason::key, u"The envelope was sealed under a different key."_s}));
    // Both pairs share account and user, hence the same wrapping key. Only the object id, taken
    // from the public key, differs, and that alone breaks authentication.
    EXPECT_EQ(E2EEIdentityKey::open(created->sealed, account, writer, other->publicKey).error().reason,
              E2EEError::Reason::authentication);
    // An empty user id is refused as a context, unlike a wrong but well-formed one.
    EXPECT_EQ(E2EEIdentityKey::open(created->sealed, account, u""_s, created->publicKey).error().reason,
              E2EEError::Reason::context);
}

TEST(E2EEIdentityKeyTest, RefusesWhatDoesNotMatch)
{
    const auto mine = E2EEIdentityKey::create(account, writer);
    const auto theirs = E2EEIdentityKey::create(account, writer);
    ASSERT_TRUE(mine && theirs);
    const QByteArray theirPrivate = theirs->privateKey.raw();
    // Each row holds a name, the sealed bytes, the public key given to open and the exact error.
    // The first three envelopes authenticate, being bound to mine's public key, so only the checks
    // on the decrypted payload can refuse them.
    const std::vector<std::tuple<const char*, QByteArray, QByteArray, E2EEError>> cases{
        {"another pair's private half",
         sealedAsIdentityKey(theirPrivate, mine->publicKey),
         mine->publicKey,
         {E2EEError::Reason::check, u"The sealed identity key is not the private half of this public key."_s}},
        {"31 bytes inside",
         sealedAsIdentityKey(theirPrivate.first(31), mine->publicKey),
         mine->publicKey,
         {E2EEError::Reason::malformed, u"A sealed identity key holds 32 bytes."_s}},
        {"nothing inside",
         sealedAsIdentityKey({}, mine->publicKey),
         mine->publicKey,
         {E2EEError::Reason::malformed, u"A sealed identity key holds 32 bytes."_s}},
        // Refused before any decryption: the envelope here is not even one.
        {"33-byte public key",
         QByteArray(3, 'x'),
         mine->publicKey + 'x',
         {E2EEError::Reason::key, u"An identity public key is 32 bytes."_s}},
        {"empty public key",
         mine->sealed,
         QByteArray(),
         {E2EEError::Reason::key, u"An identity public key is 32 bytes."_s}},
    };

    for (const auto& [name, sealed, publicKey, error] : cases)
        EXPECT_EQ(E2EEIdentityKey::open(sealed, account, writer, publicKey).error(), error) << name;
}

} // namespace
