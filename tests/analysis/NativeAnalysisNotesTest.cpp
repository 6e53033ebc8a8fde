// Sealed notes with the real envelope: the lenient reader, the text form and what the seal binds.
#include "analysis/NativeAnalysisNotes.h"

#include "crypto/E2EEAccountKey.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NativeAnalysisAPI::FindingLevel;
using NativeAnalysisAPI::ModelFinding;

namespace {

// The user id is part of the key and is bound by the seal as well, so a test can vary the fill and
// the user separately.
CloudLibraryDecryption::Key key(char fill, const QString& user = u"user-1"_s)
{
    return {std::make_shared<E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, fill))), user};
}

// One note has every field filled and the other leaves out all the optional ones, so the round
// trip covers present and absent values.
const QList<ModelFinding> notes{
    {{u"pacing"_s},
     FindingLevel::High,
     u"Cut the middle."_s,
     u"The middle drags."_s,
     {3, 4},
     FindingLevel::High,
     u"Slow middle"_s},
    {{}, std::nullopt, std::nullopt, u"Plain."_s, {}, std::nullopt, u"Note"_s},
};

TEST(NativeAnalysisNotesTest, DecodeKeepsGoodNotesAndDropsDamagedOnes)
{
    // Six entries, two survivors. Dropped are the one without a title, the null, the number 4 and
    // "two", whose importance is a number. "three" stays, because an unknown member does no harm.
    const auto decoded = NativeAnalysisNotes::decode(
        R"({"findings":[{"concerns":[],"detail":"a","elementIds":[],"title":"one"},{"concerns":[],"detail":"b","elementIds":[]},null,4,)"
        R"({"concerns":[],"detail":"c","elementIds":[],"title":"two","importance":5},{"concerns":[],"detail":"d","elementIds":[],"title":"three","x":1}]})");

    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    EXPECT_EQ((*decoded)[0].title, u"one"_s);
    EXPECT_EQ((*decoded)[1].title, u"three"_s);
    // An empty array is a valid answer with no notes, unlike a missing one, which is an error.
    EXPECT_TRUE(NativeAnalysisNotes::decode(R"({"findings":[]})")->isEmpty());
}

TEST(NativeAnalysisNotesTest, PlaintextWithoutAFindingsArrayFails)
{
    // Text that is not JSON gives the same error as JSON of the wrong shape, so callers cannot
    // tell the two apart.
    for (const char* text : {R"({})", R"({"findings":null})", R"({"findings":{}})", "not json"}) {
        const auto decoded = NativeAnalysisNotes::decode(QByteArray(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message, u"Sealed notes hold no findings."_s);
        EXPECT_EQ(decoded.error().reason, E2EEError::Reason::malformed);
    }
}

TEST(NativeAnalysisNotesTest, SealedTextIsBase64URLAndOpensToTheSameNotes)
{
    const QString a = *NativeAnalysisNotes::seal(notes, key('k'), u"doc"_s, u"run-1"_s);
    const QString b = *NativeAnalysisNotes::seal(notes, key('k'), u"doc"_s, u"run-1"_s);

    // Sealing the same notes twice gives different text, so sealed copies cannot be compared to
    // see whether notes are equal.
    EXPECT_NE(a, b);
    for (const QChar c : {u'+', u'/', u'='})
        EXPECT_FALSE(a.contains(c));
    EXPECT_EQ(*NativeAnalysisNotes::open(a, key('k'), u"doc"_s, u"run-1"_s), notes);
    EXPECT_EQ(*NativeAnalysisNotes::open(b, key('k'), u"doc"_s, u"run-1"_s), notes);
    // The seal writes no padding, but the reader accepts one or two padding characters.
    EXPECT_TRUE(NativeAnalysisNotes::open(a + u"="_s, key('k'), u"doc"_s, u"run-1"_s));
    EXPECT_TRUE(NativeAnalysisNotes::open(a + u"=="_s, key('k'), u"doc"_s, u"run-1"_s));
}

TEST(NativeAnalysisNotesTest, TextWithPlusOrSlashIsNotBase64URL)
{
    const QString sealed = *NativeAnalysisNotes::seal(notes, key('k'), u"doc"_s, u"run-1"_s);

    // Each bad text swaps one character and keeps the length, so the alphabet is the only thing
    // wrong. The message checked below shows that the text is refused before any attempt to open
    // the seal.
    for (const QString& bad : QStringList{u"+"_s + sealed.mid(1), sealed.left(4) + u"/"_s + sealed.mid(5)}) {
        const auto opened = NativeAnalysisNotes::open(bad, key('k'), u"doc"_s, u"run-1"_s);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message, u"Sealed notes are not base64url."_s);
    }
}

TEST(NativeAnalysisNotesTest, ASealOpensOnlyForItsRunScriptUserAndKey)
{
    const QString sealed = *NativeAnalysisNotes::seal(notes, key('k'), u"doc"_s, u"run-1"_s);

    // Each of these four lines changes one thing from the sealing call: run, script, user, then
    // account key. One mismatch is enough to keep the notes closed.
    EXPECT_FALSE(NativeAnalysisNotes::open(sealed, key('k'), u"doc"_s, u"run-2"_s));
    EXPECT_FALSE(NativeAnalysisNotes::open(sealed, key('k'), u"other"_s, u"run-1"_s));
    EXPECT_FALSE(NativeAnalysisNotes::open(sealed, key('k', u"user-2"_s), u"doc"_s, u"run-1"_s));
    EXPECT_FALSE(NativeAnalysisNotes::open(sealed, key('j'), u"doc"_s, u"run-1"_s));
    // An empty run id is refused when sealing.
    EXPECT_FALSE(NativeAnalysisNotes::seal(notes, key('k'), u"doc"_s, u""_s));
}

} // namespace
