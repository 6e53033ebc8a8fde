// The account key's check and id, and the keyed identifiers derived from it.
#include "E2EETestPrinters.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEAnalysisNotes.h"
#include "crypto/E2EEFolderIndex.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EERandom.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The values pinned in this suite (check, lineage tag, folder index and note id) were worked out
// for these exact 32 bytes, so changing one byte here fails each of those comparisons.
const QByteArray fixedRaw = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Builds a key straight from raw bytes, with no check to compare against. The result is
// dereferenced without a test, so callers must pass exactly 32 bytes; wrong lengths go through
// fromRawRepresentation directly.
E2EEAccountKey accountKey(const QByteArray& raw = fixedRaw)
{
    return *E2EEAccountKey::fromRawRepresentation(raw);
}

bool isBase64URL(const QString& text)
{
    // Leaves out '+', '/' and the '=' padding. The '*' lets an empty string match too, which is
    // why the tests also assert the exact length.
    static const QRegularExpression alphabet(u"^[A-Za-z0-9_-]*$"_s);
    return alphabet.match(text).hasMatch();
}

TEST(E2EEAccountKeyTest, OnlyThirtyTwoBytesMakeAKey)
{
    // 31 and 33 sit on either side of the accepted length, and 0 covers an empty array.
    for (const qsizetype length : {0, 16, 31, 33, 48}) {
        const auto key = E2EEAccountKey::fromRawRepresentation(QByteArray(length, 'k'));

        // Stops the test here if a key was made, because error() may be read only from a failed
        // result.
        ASSERT_FALSE(key) << length;
        EXPECT_EQ(key.error(), (E2EEError{E2EEError::Reason::key, u"An account key is 32 bytes."_s}));
    }
    EXPECT_TRUE(E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
}

// The check, tag, index and note id are shared with every client of the service: their values for a fixed
// key are pinned (worked out apart from this code), so they cannot drift unnoticed.
TEST(E2EEAccountKeyTest, CheckAndIdFollowFromTheBytes)
{
    const E2EEAccountKey key = accountKey();
    const E2EEAccountKey again = accountKey();

    EXPECT_EQ(key.check().toHex(), "4ff7e8bedb1f6bdec531f2ef7f494a6ee90a238680d0338ed01866be557167a1");
    // The id is the first half of the 32-byte check, so it follows from the key bytes and needs no
    // storage of its own.
    EXPECT_EQ(key.id(), key.check().first(16));
    // Two keys built separately from the same bytes agree, so nothing random enters the check.
    EXPECT_EQ(again.check(), key.check());
    EXPECT_EQ(key.rawRepresentation(), fixedRaw);
    EXPECT_EQ(key.material(), fixedRaw);
    EXPECT_NE(accountKey(E2EERandom::bytes(32)).check(), key.check());
}

TEST(E2EEAccountKeyTest, KeysFromOutsideMustMatchTheirCheck)
{
    const QByteArray raw = E2EERandom::bytes(32);
    const QByteArray check = accountKey(raw).check();
    const E2EEError mismatch{E2EEError::Reason::check, u"The unwrapped account key does not match its check."_s};

    const auto matching = E2EEAccountKey::fromRawRepresentation(raw, check);
    const auto otherKey = E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32), check);
    // An empty check counts as a mismatch, not as a request to skip the comparison.
    const auto emptyCheck = E2EEAccountKey::fromRawRepresentation(raw, {});
    // These 16 bytes are correct as far as they go, and equal the key's id, but a matching prefix
    // is not enough.
    const auto halfCheck = E2EEAccountKey::fromRawRepresentation(raw, check.first(16));
    // Both the length and the check are wrong for this key; the length is the reason reported.
    const auto shortKey = E2EEAccountKey::fromRawRepresentation(raw.first(31), check);

    ASSERT_TRUE(matching);
    EXPECT_EQ(matching->check(), check);
    ASSERT_FALSE(otherKey);
    EXPECT_EQ(otherKey.error(), mismatch);
    ASSERT_FALSE(emptyCheck);
    EXPECT_EQ(emptyCheck.error(), mismatch);
    ASSERT_FALSE(halfCheck);
    EXPECT_EQ(halfCheck.error(), mismatch);
    ASSERT_FALSE(shortKey);
    EXPECT_EQ(shortKey.error().reason, E2EEError::Reason::key);
}

TEST(E2EEAccountKeyTest, DerivedKeysCarryTheAccountId)
{
    const E2EEAccountKey key = accountKey();

    const E2EEKey wrapping = key.derivedKey("dek-wrap/v1");
    const E2EEKey other = key.derivedKey("folder-name/v1");

    // The id comes from the account key, not from the label, so keys derived under different
    // labels share it while their bytes differ.
    EXPECT_EQ(wrapping.id(), key.id());
    EXPECT_EQ(wrapping.key(), key.derivedBytes("dek-wrap/v1"));
    EXPECT_NE(wrapping.key(), other.key());
    EXPECT_NE(wrapping.key(), key.material());
}

TEST(E2EEAccountKeyTest, LineageTagsAreShortStableBase64URL)
{
    const E2EEAccountKey key = accountKey();

    const QString tag = key.documentLineageTag(u"user-1"_s, u"doc-1"_s);

    EXPECT_EQ(tag, u"ZtqT08sF8UN--N6KcQTu4Q"_s);
    // 22 characters are 16 bytes in unpadded base64url: 15 bytes give 20 characters and the last
    // byte gives 2.
    EXPECT_EQ(tag.size(), 22);
    EXPECT_TRUE(isBase64URL(tag));
    EXPECT_EQ(key.documentLineageTag(u"user-1"_s, u"doc-1"_s), tag);
    // From here one input changes at a time, user, document, then account key, to show that the
    // tag depends on each.
    EXPECT_NE(key.documentLineageTag(u"user-2"_s, u"doc-1"_s), tag);
    EXPECT_NE(key.documentLineageTag(u"user-1"_s, u"doc-2"_s), tag);
    EXPECT_NE(accountKey(E2EERandom::bytes(32)).documentLineageTag(u"user-1"_s, u"doc-1"_s), tag);
}

TEST(E2EEAccountKeyTest, FolderNamesThatNormaliseAlikeShareAnIndex)
{
    const E2EEAccountKey key = accountKey();
    struct Case {
        QString a;
        QString b;
        bool same;
    };
    // Pairs marked true differ in case, width, ligature or accent composition; pairs marked false
    // differ in spacing, punctuation or words. The false rows matter as much: a looser
    // normalisation would give two distinct folders the same index.
    const std::vector<Case> cases{
        {u"Act One"_s, u"ACT ONE"_s, true},
        {u"Act One"_s, u"act one"_s, true},
        {u"Act One"_s, u"\uFF21\uFF43\uFF54\u3000\uFF2F\uFF4E\uFF45"_s, true}, // full-width letters and space
        {u"\uFB01nal drafts"_s, u"Final Drafts"_s, true},                      // the fi ligature
        {u"Caf\u00E9"_s, u"CAFE\u0301"_s, true},                               // composed or not
        {u"\u039F\u0394\u039F\u03A3"_s, u"\u03BF\u03B4\u03BF\u03C2"_s, true},  // capital and final sigma
        {u"\u03BF\u03B4\u03BF\u03C2"_s, u"\u03BF\u03B4\u03BF\u03C3"_s, true},  // final and medial sigma
        {u"Act One"_s, u"Act One "_s, false},                                  // nothing is trimmed
        {u"Act One"_s, u"Act  One"_s, false},
        {u"Act One"_s, u"Act-One"_s, false},
        {u"Act One"_s, u"Act Two"_s, false},
    };

    for (const auto& c : cases) {
        const QByteArray a = E2EEFolderIndex::index(c.a, key);
        const QByteArray b = E2EEFolderIndex::index(c.b, key);

        EXPECT_EQ(a.size(), 32);
        // Compares equality with the expected flag, so one line covers both matching and differing
        // pairs; the names are printed because the loop hides which row failed.
        EXPECT_EQ(a == b, c.same) << c.a.toStdString() << " / " << c.b.toStdString();
    }
}

TEST(E2EEAccountKeyTest, FolderIndexDependsOnTheAccount)
{
    const QByteArray index = E2EEFolderIndex::index(u"Act One"_s, accountKey());

    EXPECT_EQ(index.toHex(), "9306f5c33448c667a87bb11d3809291183a640d8b9f1a0b298a15fbe0a5ed318");
    // The same name gives another index under another key, so indexes can't be compared across
    // accounts.
    EXPECT_NE(E2EEFolderIndex::index(u"Act One"_s, accountKey(E2EERandom::bytes(32))), index);
}

TEST(E2EEAccountKeyTest, NoteIds)
{
    const E2EEAccountKey key = accountKey();
    const E2EEError refused{E2EEError::Reason::context,
                            u"A note id needs a document id, and neither part may contain a line break."_s};

    const auto id = E2EEAnalysisNotes::noteId(key, u"doc-1"_s, u"pacing:scene-4"_s);
    // An empty finding key is accepted and gets an id of its own; only the document id must be
    // non-empty.
    const auto emptyFinding = E2EEAnalysisNotes::noteId(key, u"doc-1"_s, u""_s);

    ASSERT_TRUE(id);
    EXPECT_EQ(*id, u"uRT0VeyB2_1XXQ5pSZ-bB5cq8WnFnx23Mj9R4dNzsmE"_s);
    // 43 characters are 32 bytes unpadded: 30 bytes give 40 characters and the last 2 give 3.
    EXPECT_EQ(id->size(), 43);
    EXPECT_TRUE(isBase64URL(*id));
    ASSERT_TRUE(emptyFinding);
    EXPECT_NE(*emptyFinding, *id);
    EXPECT_EQ(E2EEAnalysisNotes::noteId(key, u"doc-1"_s, u"pacing:scene-4"_s), id);
    // Each row breaks one rule: an empty document id, then a line break in either part. In the
    // last row both are empty, and it is the document id that causes the refusal, since an empty
    // finding key passed above.
    for (const auto& [documentId, findingKey] : std::vector<std::pair<QString, QString>>{
             {u""_s, u"finding"_s}, {u"doc\n1"_s, u"finding"_s}, {u"doc-1"_s, u"find\ning"_s}, {u""_s, u""_s}}) {
        const auto failed = E2EEAnalysisNotes::noteId(key, documentId, findingKey);

        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), refused);
    }
}

} // namespace
