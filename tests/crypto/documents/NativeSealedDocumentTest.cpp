// Sealed cloud documents and folder names: what opens where, and what each envelope is bound to.
#include "../E2EETestPrinters.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEFolderIndex.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "crypto/documents/NativeSealedFolderName.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Reason = E2EEError::Reason;
using Kind = E2EEEnvelopeKind;

// The ids and plaintexts the tests below share. Content and meta are compared as raw bytes, so
// opening has to give back exactly what was sealed, byte for byte.
const QString user = u"user-1"_s;
const QString doc = u"doc-1"_s;
const QByteArray content = R"({"elements":[],"id":"doc-1"})";
const QByteArray meta = R"({"pages":1,"title":"","words":0})";

// Built from the same 32 bytes on each call, so one call can seal and another can open. A test
// that needs a second account makes its own from different bytes.
E2EEAccountKey account()
{
    return *E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'));
}

// Only the revision varies. The result is dereferenced unchecked, so use this for inputs that must
// seal; tests of refusals call seal directly and read the error.
NativeSealedDocument sealedAt(qint64 revision)
{
    return *NativeSealedDocument::seal(content, meta, doc, revision, account(), user);
}

// Decodes the base64url text and reads the header without any key, which lets tests check kind,
// key id and flags without opening the envelope.
E2EEEnvelopeHeader headerOf(const QString& text)
{
    return *E2EEEnvelope::header(*E2EEBytes::data(text));
}

// The revision takes part in opening the document but not in unwrapping its key. Sealed at 7, the
// document refuses 6 and 8 while the wrapped key still opens, so the refusal does not come from
// the wrap.
TEST(NativeSealedDocumentTest, OpensAtTheSealedRevisionOnly)
{
    const NativeSealedDocument sealed = sealedAt(7);

    const auto opened = sealed.open(7, account(), user, doc);
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    EXPECT_EQ(opened->content, content);
    EXPECT_EQ(opened->meta, meta);
    // The neighbours on both sides, so neither an older nor a newer revision is accepted.
    for (const qint64 other : {6, 8}) {
        const auto refused = sealed.open(other, account(), user, doc);
        // Stops here if the document opened, because the next line reads an error that exists only
        // on a refusal.
        ASSERT_FALSE(refused) << other;
        EXPECT_EQ(refused.error().reason, Reason::authentication) << other;
        // The wrap names no revision: the same key serves every revision.
        EXPECT_TRUE(NativeSealedDocument::documentKey(*E2EEBytes::data(sealed.wrappedDek), account(), user, doc));
    }
}

// Follows the chain of keys through the headers: the wrap names the account key, and the content
// names the document key recovered from that wrap.
TEST(NativeSealedDocumentTest, EnvelopesNameTheirKeysAndKinds)
{
    const NativeSealedDocument sealed = sealedAt(1);
    const E2EEKey documentKey =
        *NativeSealedDocument::documentKey(*E2EEBytes::data(sealed.wrappedDek), account(), user, doc);

    EXPECT_EQ(sealed.encVersion, 1);
    EXPECT_EQ(headerOf(sealed.wrappedDek).kind, Kind::dek);
    EXPECT_EQ(headerOf(sealed.wrappedDek).keyId, account().id());
    // No flag is set: the wrap is neither compressed nor padded. Content below carries both flags,
    // and metadata is padded only.
    EXPECT_EQ(headerOf(sealed.wrappedDek).flags, 0);
    EXPECT_EQ(headerOf(sealed.contentCt).kind, Kind::content);
    EXPECT_EQ(headerOf(sealed.contentCt).keyId, documentKey.id());
    EXPECT_EQ(headerOf(sealed.contentCt).flags, E2EEEnvelope::Compressed | E2EEEnvelope::Padded);
    EXPECT_EQ(headerOf(sealed.metaCt).kind, Kind::meta);
    EXPECT_EQ(headerOf(sealed.metaCt).flags, E2EEEnvelope::Padded);
    // Base64url writes - and _ where plain base64 has + and /, and these texts also leave off the
    // trailing = signs.
    for (const QString& text : {sealed.wrappedDek, sealed.contentCt, sealed.metaCt}) {
        EXPECT_FALSE(text.contains(u'=') || text.contains(u'+') || text.contains(u'/'));
    }
}

// Both documents come from identical input at the same revision, so each difference is made by
// seal itself.
TEST(NativeSealedDocumentTest, EverySealDrawsAFreshKeyAndNonces)
{
    const NativeSealedDocument a = sealedAt(3);
    const NativeSealedDocument b = sealedAt(3);

    EXPECT_NE(a.wrappedDek, b.wrappedDek);
    EXPECT_NE(a.contentCt, b.contentCt);
    EXPECT_NE(a.metaCt, b.metaCt);
    // Different key ids show that the document key is new each time; new nonces alone would change
    // the texts but leave this id equal.
    EXPECT_NE(headerOf(a.contentCt).keyId, headerOf(b.contentCt).keyId);
    EXPECT_EQ(a.open(3, account(), user, doc)->content, b.open(3, account(), user, doc)->content);
    EXPECT_EQ(a.open(3, account(), user, doc)->meta, b.open(3, account(), user, doc)->meta);
}

// The reason tells the cases apart: with the right account, a wrong user or document id fails
// authentication, while a different account key is reported as a key error.
TEST(NativeSealedDocumentTest, AnotherUserDocumentOrAccountDoesNotOpen)
{
    const NativeSealedDocument sealed = sealedAt(2);
    const E2EEAccountKey other = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'o'));

    EXPECT_EQ(sealed.open(2, account(), u"user-2"_s, doc).error().reason, Reason::authentication);
    EXPECT_EQ(sealed.open(2, account(), user, u"doc-2"_s).error().reason, Reason::authentication);
    EXPECT_EQ(sealed.open(2, other, user, doc).error().reason, Reason::key);
}

TEST(NativeSealedDocumentTest, UnreadableTextsAndShortWrapsAreMalformed)
{
    NativeSealedDocument damaged = sealedAt(2);
    // Only the metadata is spoiled, with spaces and an exclamation mark that base64url has no
    // place for. The wrap and content stay good, so one unreadable text is enough to refuse the
    // whole document.
    damaged.metaCt = u"not base64url!"_s;
    // Sealed with the proper wrapping key and context, so the envelope itself opens and only the
    // length check can refuse it: 32 bytes where 48 are required.
    const QByteArray shortPayload(32, 'x');
    const QByteArray shortWrap = *E2EEEnvelope::seal(shortPayload, NativeSealedDocument::wrappingKey(account()),
                                                     NativeSealedDocument::context(Kind::dek, user, doc), false);

    EXPECT_EQ(damaged.open(2, account(), user, doc).error().reason, Reason::malformed);
    // Takes the envelope's raw bytes, so shortWrap is passed as sealed, with no base64url step.
    const auto refused = NativeSealedDocument::documentKey(shortWrap, account(), user, doc);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (E2EEError{Reason::malformed, u"A wrapped document key holds 48 bytes."_s}));
}

// Seal refuses these with the context reason instead of returning a document. A colon inside an
// id, as in a:b, is enough, and so is a negative revision such as -1.
TEST(NativeSealedDocumentTest, IdsTheContextCannotBindAreRefused)
{
    EXPECT_EQ(NativeSealedDocument::seal(content, meta, u""_s, 1, account(), user).error().reason, Reason::context);
    EXPECT_EQ(NativeSealedDocument::seal(content, meta, u"a:b"_s, 1, account(), user).error().reason, Reason::context);
    EXPECT_EQ(NativeSealedDocument::seal(content, meta, doc, -1, account(), u"u"_s).error().reason, Reason::context);
    EXPECT_EQ(NativeSealedDocument::seal(content, meta, doc, 1, account(), u""_s).error().reason, Reason::context);
}

TEST(NativeSealedFolderNameTest, OpensForItsFolderOnlyAndCarriesTheIndex)
{
    // The dash and the Greek letters take several bytes each in UTF-8, so the round trip covers
    // more than ASCII.
    const QString name = u"Act One – Σίσυφος"_s;
    const NativeSealedFolderName sealed = *NativeSealedFolderName::seal(name, u"f1"_s, account(), user);

    EXPECT_EQ(NativeSealedFolderName::open(sealed.nameCt, u"f1"_s, account(), user), name);
    // The index is computed from the name and the account key alone. The folder id is no input to
    // it, so equal names in two folders of one account get equal indexes.
    EXPECT_EQ(sealed.nameIdx, E2EEBytes::base64URL(E2EEFolderIndex::index(name, account())));
    EXPECT_EQ(headerOf(sealed.nameCt).kind, Kind::folderName);
    EXPECT_EQ(headerOf(sealed.nameCt).flags, E2EEEnvelope::Padded);
    // Opening a name gives no reason for failure: another folder, another user and undecodable
    // text all come back as nullopt.
    EXPECT_EQ(NativeSealedFolderName::open(sealed.nameCt, u"f2"_s, account(), user), std::nullopt);
    EXPECT_EQ(NativeSealedFolderName::open(sealed.nameCt, u"f1"_s, account(), u"user-2"_s), std::nullopt);
    EXPECT_EQ(NativeSealedFolderName::open(u"%%"_s, u"f1"_s, account(), user), std::nullopt);
}

TEST(NativeSealedFolderNameTest, ANameThatIsNotUTF8DoesNotRead)
{
    // Has to match the context that open builds for folder f1, or both names would fail for the
    // wrong reason. The second name opening below shows that it does.
    const E2EEContext context{Kind::folderName, user, u"f1"_s, {}, {}, {}};
    // The byte 0xff cannot occur in UTF-8. The envelope is sealed with the right key, so what
    // refuses it is reading the bytes as text.
    const QByteArray notUTF8 =
        *E2EEEnvelope::seal(QByteArray("Act \xff"), NativeSealedFolderName::key(account()), context, false);
    // EF BB BF is U+FEFF in UTF-8. A hex escape runs on through every hex digit that follows, and
    // ends here only because N is not one; a name starting with A to F would need a split literal.
    const QByteArray bom =
        *E2EEEnvelope::seal(QByteArray("\xef\xbb\xbfNotes"), NativeSealedFolderName::key(account()), context, false);

    EXPECT_EQ(NativeSealedFolderName::open(E2EEBytes::base64URL(notUTF8), u"f1"_s, account(), user), std::nullopt);
    // A leading byte-order mark is part of the name, not skipped.
    EXPECT_EQ(NativeSealedFolderName::open(E2EEBytes::base64URL(bom), u"f1"_s, account(), user),
              QString(QChar(0xfeff)) + u"Notes"_s);
}

} // namespace
