// The member key box: its layout and derivation, and every way a box is refused.
#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEDigest.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEError.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EELabels.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EEX25519.h"
#include "E2EETestPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Seals a script key from one user's identity key to another's and checks the box's layout, its
// derivation and its refusals. A box is the ephemeral public key, the sender's public key and an
// envelope, whose wrapping key comes from two X25519 secrets. The fixed identities and ids below
// are shared by the tests; sealedBox and openAs use them for the matching case, and each refusal
// test changes one or more inputs. Two tests rebuild the derivation by hand, once from the
// recipient's side and once from the sender's, so they must change together with the format.
E2EEX25519::PrivateKey identity(char fill)
{
    return *E2EEX25519::privateKey(QByteArray(32, fill));
}

const E2EEX25519::PrivateKey sender = identity('\x51');
const E2EEX25519::PrivateKey recipient = identity('\x52');
const E2EEX25519::PrivateKey stranger = identity('\x53');
// A 16-byte id and a 32-byte key, so raw() gives the 48 bytes that a box carries.
const E2EEKey scriptKey = *E2EEKey::make(QByteArray(16, '\x07'), QByteArray(32, '\x2A'));
const QString senderId = u"user-sender"_s;
const QString recipientId = u"user-recipient"_s;
const QString documentId = u"doc-1"_s;
constexpr qint64 generation = 3;

// Each call returns a different box, because the ephemeral key is new each time. Tests that
// compare or alter bytes therefore keep one box and work on copies.
QByteArray sealedBox()
{
    return *E2EEMemberKey::seal(scriptKey, sender, recipient.publicKey(), senderId, recipientId, documentId,
                                generation);
}

// The defaults are the right recipient and sender. User ids, document and generation stay fixed
// here, so a refusal comes from the box or from the keys passed in.
std::expected<E2EEKey, E2EEError> openAs(QByteArrayView box, const E2EEX25519::PrivateKey& identity = recipient,
                                         QByteArrayView expectedSender = sender.publicKey())
{
    return E2EEMemberKey::open(box, identity, expectedSender, senderId, recipientId, documentId, generation);
}

// Mirrors the context that seal and open use for the fixed ids. The user is the recipient, the
// sender goes in its own field, and the generation travels as the revision. A difference in any of
// them makes authentication fail.
E2EEContext memberContext()
{
    E2EEContext context;
    context.kind = E2EEEnvelopeKind::memberKey;
    context.userId = recipientId;
    context.objectId = documentId;
    context.revision = generation;
    context.senderUserId = senderId;
    return context;
}

TEST(E2EEMemberKeyTest, OpensToTheSealedKey)
{
    const QByteArray box = sealedBox();

    const auto opened = openAs(box);

    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    EXPECT_EQ(opened->raw(), scriptKey.raw());
    // Two public keys of 32 bytes, a 32-byte envelope header, 48 payload bytes and a 16-byte tag:
    // 64 + 32 + 48 + 16 = 160.
    EXPECT_EQ(box.size(), 160);
    const QString text = E2EEBytes::base64URL(box);
    // 160 bytes are 53 groups of three plus one byte, so 53 * 4 + 2 = 214 characters without
    // padding.
    EXPECT_EQ(text.size(), 214);
    EXPECT_FALSE(text.contains(u'='));
}

// A round trip would still pass if seal and open changed in the same way. These fixed bytes would
// not, so a failure here means that existing boxes can no longer be opened.
TEST(E2EEMemberKeyTest, OpensABoxBuiltElsewhere)
{
    // Built by an independent implementation of the format, with the ephemeral private key 0x54 repeated and
    // the nonce 00 01 .. 0b.
    const QByteArray box = QByteArray::fromHex(
        "94e9c71ccacddd2c6fbf529e263f0d39baf0fed469de0d227d24ad81a4394b70ad908a8a708aca07588cda7c4ed3e44d"
        "4966a80a9abb2f1e4bbac53c67414e3401010b00fb0382d9f4442e041e336afcd50c17f3000102030405060708090a0b"
        "8fdbd15e693dfea9f6efdc7741e7e25b18de10de45125650e04d4362b6f8142da3c09dfae1cb70c21cd28c5fc77e0512"
        "e5f92378933bb3540d75b3a25e64c68e");

    const auto opened = openAs(box);

    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    EXPECT_EQ(opened->raw(), scriptKey.raw());
}

TEST(E2EEMemberKeyTest, EachBoxIsFresh)
{
    const QByteArray first = sealedBox();
    const QByteArray second = sealedBox();

    // The first 32 bytes are the ephemeral key, and everything from byte 64 is the envelope. Both
    // must differ between boxes, while bytes 32 to 63 hold the sender's lasting public key and
    // stay the same.
    EXPECT_NE(first.first(32), second.first(32));
    EXPECT_NE(first.sliced(64), second.sliced(64));
    EXPECT_EQ(first.sliced(32, 32), second.sliced(32, 32));
    EXPECT_EQ(openAs(first)->raw(), scriptKey.raw());
    EXPECT_EQ(openAs(second)->raw(), scriptKey.raw());
}

TEST(E2EEMemberKeyTest, LayoutAndDerivationAsDocumented)
{
    // Rebuild the wrapping key from the parts alone, as another client would, and open the envelope with it.
    const QByteArray box = sealedBox();
    const QByteArray ephemeral = box.first(32);
    // The order counts: first the secret with the ephemeral key, then the one with the sender's
    // identity key. The second ties the box to the sender, since an ephemeral key alone could come
    // from anyone.
    const QByteArray secrets =
        *E2EEX25519::sharedSecret(recipient, ephemeral) + *E2EEX25519::sharedSecret(recipient, sender.publicKey());
    // The salt takes all three public keys, in the order ephemeral, recipient, sender. Swapping
    // two of them gives another wrapping key.
    const QByteArray salt = ephemeral + recipient.publicKey() + sender.publicKey();
    const QByteArray wrapping = E2EEDigest::hkdfSHA256(
        secrets, salt, QByteArrayView(E2EELabels::memberKeyWrap.data(), qsizetype(E2EELabels::memberKeyWrap.size())),
        32);
    // The recipient's key id doubles as the id of the wrapping key. It goes into the envelope
    // header, where open can tell a box meant for another identity.
    const QByteArray recipientKeyId = E2EEDigest::sha256(recipient.publicKey()).first(16);

    const auto header = E2EEMemberKey::header(box);
    const auto payload = E2EEEnvelope::open(box.sliced(64), *E2EEKey::make(recipientKeyId, wrapping), memberContext());

    ASSERT_TRUE(header && payload);
    EXPECT_EQ(box.sliced(32, 32), sender.publicKey());
    EXPECT_EQ(header->senderPublicKey, sender.publicKey());
    EXPECT_EQ(header->envelope.kind, E2EEEnvelopeKind::memberKey);
    EXPECT_EQ(header->envelope.flags, 0);
    EXPECT_EQ(header->envelope.keyId, recipientKeyId);
    EXPECT_EQ(header->envelopeBytes, box.sliced(64));
    EXPECT_EQ(*payload, scriptKey.raw());
    // The view carries an explicit length, so the derivation takes exactly the label's 13
    // characters and no terminator.
    EXPECT_EQ(QByteArrayView(E2EELabels::memberKeyWrap.data(), qsizetype(E2EELabels::memberKeyWrap.size())).size(), 13);
}

TEST(E2EEMemberKeyTest, RefusesBoxesOfAnotherLengthBeforeAnyCryptography)
{
    const E2EEError wrongLength{E2EEError::Reason::malformed, u"A member key box is 160 bytes."_s};
    const QByteArray box = sealedBox();

    // One byte short, one byte too long, empty, and a long run of zeros. The exact same error for
    // each shows that the length is judged before the content.
    for (const QByteArray& bad :
         std::vector<QByteArray>{box.first(159), box + 'x', QByteArray(), QByteArray(161, '\0')}) {
        EXPECT_EQ(openAs(bad).error(), wrongLength) << bad.size();
        // Reading the header alone has to apply the same length rule, as it can be called without
        // open.
        EXPECT_EQ(E2EEMemberKey::header(bad).error(), wrongLength) << bad.size();
    }
}

TEST(E2EEMemberKeyTest, RefusesTheWrongRecipientOrSender)
{
    const QByteArray box = sealedBox();
    QByteArray otherSender = box;
    // Bytes 32 to 63 are the sender's public key, so this box now claims to come from the
    // stranger.
    otherSender.replace(32, 32, stranger.publicKey());
    const E2EEError toOther{E2EEError::Reason::key, u"The member key was sealed to a different identity key."_s};
    const E2EEError byOther{E2EEError::Reason::key,
                            u"The member key was sealed by a different identity key than expected."_s};

    // A box for the recipient's previous identity key, opened with the current one.
    EXPECT_EQ(openAs(box, stranger).error(), toOther);
    // Here the box is genuine but the caller expects someone else. In the next line the caller is
    // right and the box claims another sender. Both fail on the plain comparison of the two keys.
    EXPECT_EQ(openAs(box, recipient, stranger.publicKey()).error(), byOther);
    EXPECT_EQ(openAs(otherSender).error(), byOther);
    // Claim and expectation now agree, so the comparison passes. The stranger's key then yields
    // another secret and another salt, and the envelope does not authenticate.
    EXPECT_EQ(openAs(otherSender, recipient, stranger.publicKey()).error().reason, E2EEError::Reason::authentication);
}

TEST(E2EEMemberKeyTest, RefusesABoxMovedToAnotherContext)
{
    const QByteArray box = sealedBox();
    // The keys stay correct throughout, so only the ids and the generation can cause a refusal.
    const auto open = [&](const QString& senderUser, const QString& recipientUser, const QString& document, qint64 g) {
        return E2EEMemberKey::open(box, recipient, sender.publicKey(), senderUser, recipientUser, document, g);
    };

    EXPECT_EQ(open(senderId, recipientId, documentId, generation + 1).error().reason,
              E2EEError::Reason::authentication);
    EXPECT_EQ(open(senderId, recipientId, u"doc-2"_s, generation).error().reason, E2EEError::Reason::authentication);
    EXPECT_EQ(open(u"user-other"_s, recipientId, documentId, generation).error().reason,
              E2EEError::Reason::authentication);
    EXPECT_EQ(open(senderId, u"user-other"_s, documentId, generation).error().reason,
              E2EEError::Reason::authentication);
    // A negative generation is refused as a context, with a different reason from a wrong but
    // valid one.
    EXPECT_EQ(open(senderId, recipientId, documentId, -1).error().reason, E2EEError::Reason::context);
    // The unchanged values still open the box, which shows that the refusals above come from the
    // altered value alone.
    EXPECT_TRUE(open(senderId, recipientId, documentId, generation));
}

TEST(E2EEMemberKeyTest, RefusesTamperedBoxes)
{
    const QByteArray box = sealedBox();
    const auto changed = [&](qsizetype at, char value) {
        QByteArray copy = box;
        copy[at] = value;
        return copy;
    };
    QByteArray zeroEphemeral = box;
    zeroEphemeral.replace(0, 32, QByteArray(32, '\0'));
    // Like the zero key, a point of order 8 leads to an all-zero shared secret with any private
    // key, because X25519 scalars are multiples of 8. Both must be refused, or the first secret
    // would add nothing to the wrapping key.
    QByteArray orderEight = box;
    orderEight.replace(0, 32, QByteArray::fromHex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"));
    // Offsets count from the start of the box, and the envelope begins at 64: version at 64, kind
    // at 66, flags at 67, key id from 68, nonce from 84, ciphertext from 96 and tag from 144. Byte
    // 90 is thus in the nonce, and 159 is the last tag byte. Version and kind have reasons of
    // their own; altered flags are caught by authentication, which covers the header.
    const std::vector<std::tuple<const char*, QByteArray, E2EEError::Reason, QString>> cases{
        {"ephemeral key bit", changed(5, char(box[5] ^ 0x01)), E2EEError::Reason::authentication, {}},
        {"zero ephemeral key", zeroEphemeral, E2EEError::Reason::key,
         u"That X25519 public key is a low-order point."_s},
        {"ephemeral key of order 8", orderEight, E2EEError::Reason::key,
         u"That X25519 public key is a low-order point."_s},
        {"envelope version", changed(64, '\x02'), E2EEError::Reason::version, {}},
        {"envelope kind", changed(66, '\x0C'), E2EEError::Reason::kind,
         u"Expected a member-key envelope, but this one holds identity-key."_s},
        {"unknown kind", changed(66, '\x12'), E2EEError::Reason::kind, {}},
        {"flags", changed(67, '\x02'), E2EEError::Reason::authentication, {}},
        {"nonce", changed(90, char(box[90] ^ 0x40)), E2EEError::Reason::authentication, {}},
        {"ciphertext", changed(100, char(box[100] ^ 0x01)), E2EEError::Reason::authentication, {}},
        {"tag", changed(159, char(box[159] ^ 0x80)), E2EEError::Reason::authentication, {}},
    };

    for (const auto& [name, tampered, reason, message] : cases) {
        const auto opened = openAs(tampered);
        ASSERT_FALSE(opened) << name;
        EXPECT_EQ(opened.error().reason, reason) << name << ": " << opened.error().message.toStdString();
        // An empty message in the table means that only the reason is compared.
        if (!message.isEmpty()) {
            EXPECT_EQ(opened.error().message, message) << name;
        }
    }
}

TEST(E2EEMemberKeyTest, RefusesAnAuthenticBoxHoldingAnotherLength)
{
    // A sender that follows everything but the payload: a compressed body (a stored DEFLATE block of 43
    // bytes) keeps the box at 160 bytes while the key inside is too short.
    const E2EEX25519::PrivateKey ephemeral = identity('\x54');
    // The same two secrets as the recipient computes, reached from the other side: the ephemeral
    // and sender private keys are each combined with the recipient's public key.
    const QByteArray secrets = *E2EEX25519::sharedSecret(ephemeral, recipient.publicKey())
        + *E2EEX25519::sharedSecret(sender, recipient.publicKey());
    const QByteArray salt = ephemeral.publicKey() + recipient.publicKey() + sender.publicKey();
    const QByteArray wrapping = E2EEDigest::hkdfSHA256(
        secrets, salt, QByteArrayView(E2EELabels::memberKeyWrap.data(), qsizetype(E2EELabels::memberKeyWrap.size())),
        32);
    const QByteArray nonce(12, '\x33');
    // The last of the four leading bytes is the flags byte, set to 1 to mark the body as
    // compressed.
    const QByteArray header = QByteArray::fromHex("01010b01") + E2EEIdentityKey::keyId(recipient.publicKey()) + nonce;
    // A stored block has 5 bytes in front of its data, one for the block type, then the length 43
    // and its complement, two bytes each. So 5 + 43 = 48, just as long as a regular payload.
    const QByteArray body = QByteArray::fromHex("012b00d4ff") + QByteArray(43, '\x2A');
    // The authenticated data is the whole envelope header followed by the text of the context
    // binding. Both must match what open rebuilds, or the box would fail before its payload length
    // is checked.
    const QByteArray sealed =
        E2EEAESGCM::seal(wrapping, nonce, body, QByteArray(header + memberContext().binding()->toUtf8()));
    const QByteArray box = ephemeral.publicKey() + sender.publicKey() + header + sealed;
    // At any other size the box would be refused by the first length check, and the case would
    // prove nothing about the payload.
    ASSERT_EQ(box.size(), 160);

    EXPECT_EQ(openAs(box).error(), (E2EEError{E2EEError::Reason::malformed, u"A member key holds 48 bytes."_s}));
}

TEST(E2EEMemberKeyTest, SealRefusesWrongSizes)
{
    // A key can be made with a 15-byte id, so seal has to check the total itself: 15 + 32 = 47,
    // not 48.
    const auto shortId = E2EEKey::make(QByteArray(15, '\x07'), QByteArray(32, '\x2A'));

    EXPECT_EQ(E2EEMemberKey::seal(scriptKey, sender, recipient.publicKey().first(31), senderId, recipientId, documentId,
                                  generation)
                  .error(),
              (E2EEError{E2EEError::Reason::key, u"An identity public key is 32 bytes."_s}));
    EXPECT_EQ(
        E2EEMemberKey::seal(*shortId, sender, recipient.publicKey(), senderId, recipientId, documentId, generation)
            .error(),
        (E2EEError{E2EEError::Reason::key, u"A shared script's key is 48 bytes, id and key."_s}));
    // This key has the right length and passes the size check. It is refused because it is a
    // low-order point, with the same message that open gives.
    EXPECT_EQ(
        E2EEMemberKey::seal(scriptKey, sender, QByteArray(32, '\0'), senderId, recipientId, documentId, generation)
            .error()
            .message,
        u"That X25519 public key is a low-order point."_s);
}

} // namespace
