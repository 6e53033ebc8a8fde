// Reading whole Fountain and plain-text files: decoding, the title page, the model around the elements
// and the script-notes block.
#include "FormatsTestSupport.h"

#include "formats/fountain/NativeFountainParser.h"
#include "platform/Base64.h"

#include <QStringEncoder>

using FormatsTest::describe;

namespace {

// A fixed UTC time stands in for the clock in the parse calls below, so stamps can be compared as
// exact text such as 2025-03-04T10:00:00Z.
const QDateTime readAt(QDate(2025, 3, 4), QTime(10, 0, 0), Qt::UTC);

// Takes text that is already decoded, so the result is a model and not an optional; tests of
// decoding call the QByteArray overload themselves. The path matters even though no file is
// opened: its base name is the title when the text gives none, and its extension decides how
// unknown keys are treated.
QuirewellDocumentModel read(const QString& text, const QString& path = u"/scripts/Script.fountain"_s)
{
    return NativeFountainParser::parse(text, path, readAt);
}

// QString's == treats null and empty text as equal, so comparing the result with empty text does
// not tell a missing field from an empty one.
QString field(const QuirewellDocumentModel& model, const QString& key)
{
    return model.titlePageFields().value(key);
}

struct TitleCase {
    const char* name;
    QString text;
    // A null path leaves no file name to take a title from, which gives "Untitled Screenplay".
    QString path;
    QString title;
    QStringList elements;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TitleCase. Without it a failing case is shown as a dump of its bytes.
void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(FountainTitleTest, ChoosesTitleAndBody)
{
    const TitleCase& c = GetParam();

    const QuirewellDocumentModel model = read(c.text, c.path);

    EXPECT_EQ(model.meta.title, c.title);
    // The title is held twice, in the meta data and on the title page; both have to agree, also
    // when it came from the file name.
    EXPECT_EQ(field(model, u"title"_s), c.title);
    EXPECT_EQ(describe(model.elements), c.elements);
}

// Expected elements are written as kind:text, with the lines of a paragraph joined by a space. In
// CarriageReturns, "\r\n\r\n" is one blank line and the lone "\r" a line break, giving "Hello.
// More.". An empty file still yields one empty scene. In MixedKeysInPlainText only the Title line
// is taken as page; the Note line and its indented continuation become one action, and the capital
// .TXT counts as plain text. The lambda turns case names into test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainTitleTest,
    testing::Values(
        TitleCase{"FileName", u"Hello."_s, u"/a/My Script.fountain"_s, u"My Script"_s, {u"action:Hello."_s}},
        TitleCase{"NoPath", u"Hello."_s, {}, u"Untitled Screenplay"_s, {u"action:Hello."_s}},
        TitleCase{"MarkupStripped", u"Title: **BIG**\n\nHello."_s, {}, u"BIG"_s, {u"action:Hello."_s}},
        TitleCase{"EmptyFile", {}, u"/a/Blank.fountain"_s, u"Blank"_s, {u"scene:"_s}},
        TitleCase{"SecondLineNotAKey",
                  u"Draft: Big\nJust text\n\nHello."_s,
                  u"/a/F.fountain"_s,
                  u"F"_s,
                  {u"action:Draft: Big Just text"_s, u"action:Hello."_s}},
        TitleCase{"BlankLineFirst",
                  u"\nTitle: Big\n\nHello."_s,
                  u"/a/F.fountain"_s,
                  u"F"_s,
                  {u"action:Title: Big"_s, u"action:Hello."_s}},
        // A paragraph without a title-page key is no title page: nothing at the start is lost.
        TitleCase{"KeyLineAloneInFountain",
                  u"Note: buy milk\n\nHello."_s,
                  u"/a/F.fountain"_s,
                  u"F"_s,
                  {u"action:Note: buy milk"_s, u"action:Hello."_s}},
        // In plain text a line whose key is not a title-page key stays in the body.
        TitleCase{"KeyLineAloneInPlainText",
                  u"Note: buy milk\n\nHello."_s,
                  u"/a/F.txt"_s,
                  u"F"_s,
                  {u"action:Note: buy milk"_s, u"action:Hello."_s}},
        TitleCase{"MixedKeysInPlainText",
                  u"Title: Big\nNote: buy milk\n  and eggs\n\nHello."_s,
                  u"/a/F.TXT"_s,
                  u"Big"_s,
                  {u"action:Note: buy milk and eggs"_s, u"action:Hello."_s}},
        // An indented title page is a title page.
        TitleCase{
            "IndentedFirstKeyLine", u"  Title: Big\n\nHello."_s, u"/a/F.fountain"_s, u"Big"_s, {u"action:Hello."_s}},
        TitleCase{"CarriageReturns", u"Title: Big\r\n\r\nHello.\rMore."_s, {}, u"Big"_s, {u"action:Hello. More."_s}}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST(FountainReader, ReadsTitlePageFields)
{
    // Author and Authors feed one field, as do Draft date and Date, and their values are joined in
    // file order even with other keys between them. The Contact key has nothing on its own line,
    // which must not leave an empty first line in the value; its continuation lines are indented
    // by spaces in one case and tabs in the other.
    const QuirewellDocumentModel model = read(u"Title: Big\nAuthor: Ann\nCredit: Story by\nSource: A novel\n"
                                              u"Draft date: 1/2/2025\nDate: 3/4/2025\nAuthors: Bo\n"
                                              u"Contact:\n  12 Main St\n\t\t555-0100\nCopyright: 2025\n\nHello."_s);

    EXPECT_EQ(field(model, u"title"_s), u"Big"_s);
    // A key met twice keeps both values, one line each.
    EXPECT_EQ(field(model, u"authors"_s), u"Ann\nBo"_s);
    // The author in the meta data is the same joined text as the field, line break included.
    EXPECT_EQ(model.meta.author, u"Ann\nBo"_s);
    EXPECT_EQ(field(model, u"credit"_s), u"Story by"_s);
    EXPECT_EQ(field(model, u"source"_s), u"A novel"_s);
    EXPECT_EQ(field(model, u"draftDate"_s), u"1/2/2025\n3/4/2025"_s);
    // Indentation marks a continuation line and is not part of the value.
    EXPECT_EQ(field(model, u"contact"_s), u"12 Main St\n555-0100"_s);
    EXPECT_EQ(field(model, u"copyright"_s), u"2025"_s);
}

struct TitlePageCase {
    const char* name;
    QString text;
    QMap<QString, QString> fields; // the fields the page must hold, beside the title
    QStringList elements;
};

void PrintTo(const TitlePageCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainTitlePageTest : public testing::TestWithParam<TitlePageCase> {};

// Every title-page line a file holds is kept, under its own key.
TEST_P(FountainTitlePageTest, KeepsEveryLine)
{
    const TitlePageCase& c = GetParam();

    const QuirewellDocumentModel model = read(c.text, u"/a/F.fountain"_s);

    // The loop runs over the expected fields, so a field the page holds beyond them does not fail
    // the test. The streamed key tells which field differed.
    for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
        EXPECT_EQ(field(model, it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(describe(model.elements), c.elements);
}

// ContinuationWithColon and IndentedPage pull against each other: indented "Phone: 555" under
// Contact is a value, yet an indented "Credit:" on a page indented throughout is a key. In
// StrayLineEndsThePage, "Still: not one." looks like a key but comes after the page has ended, so
// it joins the line above it in one action.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainTitlePageTest,
    testing::Values(
        TitlePageCase{"RepeatedKey",
                      u"Title: Death\nTitle: - a love story\nAuthor: Ann\n\nHello."_s,
                      {{u"title"_s, u"Death\n- a love story"_s}, {u"authors"_s, u"Ann"_s}},
                      {u"action:Hello."_s}},
        TitlePageCase{
            "IndentedPage",
            u"    Title: Nemesis\n    Credit: Written By\n    Author: Jo Writer\n    Draft date: May\n\nHello."_s,
            {{u"title"_s, u"Nemesis"_s},
             {u"credit"_s, u"Written By"_s},
             {u"authors"_s, u"Jo Writer"_s},
             {u"draftDate"_s, u"May"_s}},
            {u"action:Hello."_s}},
        // Lines under a key, with a key of their own that the page does not know, stay in its value.
        TitlePageCase{"ContinuationWithColon",
                      u"Title: Big\nContact:\n    Phone: 555\n    Mail: a@b.c\n\nHello."_s,
                      {{u"contact"_s, u"Phone: 555\nMail: a@b.c"_s}},
                      {u"action:Hello."_s}},
        TitlePageCase{"OtherKeysKept",
                      u"Title: Big\nNotes: First draft\nCopyright: 2025\nRevision: Blue\n\nHello."_s,
                      {{u"notes"_s, u"First draft"_s}, {u"copyright"_s, u"2025"_s}, {u"revision"_s, u"Blue"_s}},
                      {u"action:Hello."_s}},
        // A note before the title page stays a note, and the page after it is read.
        TitlePageCase{"NoteBeforeThePage",
                      u"[[Script note.\n- more]]\n\nTitle: Big\nAuthor: Ann\n\nHello."_s,
                      {{u"title"_s, u"Big"_s}, {u"authors"_s, u"Ann"_s}},
                      {u"note:Script note. - more"_s, u"action:Hello."_s}},
        // A line of another kind after the keys ends the page; it is the script's first element.
        TitlePageCase{"StrayLineEndsThePage",
                      u"Title: Big\nAuthor: Ann\nNot a title entry.\nStill: not one.\n\nHello."_s,
                      {{u"title"_s, u"Big"_s}, {u"authors"_s, u"Ann"_s}},
                      {u"action:Not a title entry. Still: not one."_s, u"action:Hello."_s}},
        // A key the title page uses for itself is kept under another name.
        TitlePageCase{"KeyOfTheModel",
                      u"Title: Big\nStyles: bold\n\nHello."_s,
                      {{u"styles text"_s, u"bold"_s}},
                      {u"action:Hello."_s}}),
    [](const testing::TestParamInfo<TitlePageCase>& info) { return std::string(info.param.name); });

TEST(FountainReader, LegacyPlaceholderAuthorIsNoAuthor)
{
    // This exact text is a template's placeholder, so it counts as no author: the meta value is
    // unset and not merely empty, and the field reads as empty.
    const QuirewellDocumentModel model = read(u"Title: Big\nAuthors: Name of First Writer\n\nHello."_s);

    EXPECT_FALSE(model.meta.author.has_value());
    EXPECT_EQ(field(model, u"authors"_s), u""_s);
}

TEST(FountainReader, StampsTheModel)
{
    const QuirewellDocumentModel model = read(u"INT. HOUSE - DAY\n\nBob waits."_s);

    EXPECT_EQ(model.app, u"quirewell"_s);
    EXPECT_EQ(model.updatedAt, u"2025-03-04T10:00:00Z"_s);
    EXPECT_EQ(model.createdAt, u"2025-03-04T10:00:00Z"_s);
    // Words are parted by white space, so the lone hyphen counts: "INT. HOUSE - DAY" gives 4 and
    // "Bob waits." gives 2.
    EXPECT_EQ(model.stats.words, 6);
    // The text has no title page, so this credit is a default.
    EXPECT_EQ(field(model, u"credit"_s), u"Written by"_s);
    // ASSERT stops the test here, because the next line indexes the list.
    ASSERT_EQ(model.elements.size(), 2);
    // Ids count from 1 in reading order, which is what notes rely on to name an element.
    EXPECT_EQ(model.elements[1].id(), 2);
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const EncodingCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(FountainEncodingTest, Decodes)
{
    // Bytes go in here so that the parser has to find the encoding itself; the result is an
    // optional and is checked before it is dereferenced.
    const auto model = NativeFountainParser::parse(GetParam().bytes, u"/a/F.fountain"_s, readAt);

    ASSERT_TRUE(model.has_value());
    ASSERT_EQ(model->elements.size(), 1);
    EXPECT_EQ(model->elements[0].text(), GetParam().text);
}

// Byte 0x81 has no character in Windows-1252, so that case falls to Latin-1 and keeps U+0081. The
// UTF-16 arrays give their length because a literal alone would end at its first zero byte. The
// surrogate literal is split so that "A" and "B" are not read as further hex digits of \xD8; its
// units D841 and D842 are both high surrogates, so neither has a partner.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainEncodingTest,
    testing::Values(EncodingCase{"Utf8", "Caf\xC3\xA9 \xE2\x80\x9Cnoir\xE2\x80\x9D", u"Café “noir”"_s},
                    EncodingCase{"Utf8WithByteOrderMark", "\xEF\xBB\xBFHello.", u"Hello."_s},
                    EncodingCase{"Windows1252", "\x93Quoted\x94 \x96 caf\xE9", u"“Quoted” – café"_s},
                    EncodingCase{"Latin1", "caf\xE9 \x81", u"café \u0081"_s},
                    EncodingCase{"Utf16WithByteOrderMark", QByteArray("\xFF\xFEH\0i\0.\0", 8), u"Hi."_s},
                    // An unpaired surrogate is no UTF-16 text; the bytes read as Windows-1252.
                    EncodingCase{"Utf16WithLoneSurrogate",
                                 QByteArray("\xFE\xFF\xD8"
                                            "A\xD8"
                                            "B",
                                            6),
                                 u"þÿØAØB"_s}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Wraps any JSON in the block form the reader looks for, so tests can vary the payload while the
// frame stays valid.
QString notesBlock(const QByteArray& json)
{
    return NativeFountainParser::scriptNotesPrefix.toString() + Base64::encode(json) + u" */"_s;
}

// The note covers 3 characters from offset 1 of element 2, which describeNotes shows as "2 1+3
// Fix".
const QByteArray noteJson = R"([{"id":"n1","elementId":2,"offset":1,"length":3,"title":"Fix","body":"b",)"
                            R"("color":"#eb627b","type":"","createdAt":"2024-01-01T00:00:00Z",)"
                            R"("updatedAt":"2024-01-01T00:00:00Z","writerName":"","resolved":false}])";

TEST(FountainReader, ReadsAndRemovesNotesBlockAnywhere)
{
    const QuirewellDocumentModel model = read(u"First.\n\n"_s + notesBlock(noteJson) + u"\n\nSecond."_s);

    // The block between the paragraphs leaves no element behind, so "Second." is element 2, the
    // one the note names.
    EXPECT_EQ(describe(model.elements), (QStringList{u"action:First."_s, u"action:Second."_s}));
    EXPECT_EQ(FormatsTest::describeNotes(model.notes), QStringList{u"2 1+3 Fix"_s});
}

TEST(FountainReader, ReadsOnlyTheFirstNotesBlock)
{
    const QuirewellDocumentModel model = read(u"A.\n\n"_s + notesBlock(noteJson) + u"\n\n"_s + notesBlock("[]"));

    // The second block holds an empty list; it neither clears nor replaces the note from the
    // first, and stays in the script as a comment.
    EXPECT_EQ(model.notes.size(), 1);
    ASSERT_EQ(model.elements.size(), 2);
    EXPECT_EQ(model.elements[1].typeName(), u"note"_s);
}

// A damaged block stays in the text, as the one comment it is; nothing is read from it.
TEST(FountainReader, KeepsADamagedNotesBlock)
{
    // The blank line and the cue-like "BOB" lie inside the comment, so they must not split it or
    // start a speech.
    const QuirewellDocumentModel model = read(u"A.\n\n/* QUIREWELL-SCRIPTNOTES:not base64\n\nBOB\nHi. */\n\nEnd."_s);

    EXPECT_TRUE(model.notes.isEmpty());
    EXPECT_EQ(describe(model.elements),
              (QStringList{u"action:A."_s, u"note:QUIREWELL-SCRIPTNOTES:not base64 BOB Hi."_s, u"action:End."_s}));
}

TEST(FountainReader, KeepsABlockOfOtherJson)
{
    // Base64 and JSON are both valid here, but the payload is an object where a list of notes is
    // expected.
    const QuirewellDocumentModel model = read(u"A.\n\n"_s + notesBlock(R"({"id":"n1"})"));

    EXPECT_TRUE(model.notes.isEmpty());
    EXPECT_EQ(model.elements.size(), 2);
}

TEST(FountainReader, OpeningWithoutClosingIsANoteElement)
{
    const QuirewellDocumentModel model = read(u"A.\n\n/* QUIREWELL-SCRIPTNOTES:abc"_s);

    EXPECT_EQ(describe(model.elements), (QStringList{u"action:A."_s, u"note:QUIREWELL-SCRIPTNOTES:abc"_s}));
}

TEST(FountainReader, NoteWithoutCreationTimeWasMadeNow)
{
    // Only the id and element are given, and that is enough for the note to be kept; its creation
    // time is then the time passed to the parser.
    const QuirewellDocumentModel model = read(u"A.\n\n"_s + notesBlock(R"([{"id":"n1","elementId":1}])"));

    ASSERT_EQ(model.notes.size(), 1);
    EXPECT_EQ(model.notes[0].createdAt(), u"2025-03-04T10:00:00Z"_s);
}

TEST(FountainReader, EscapedMarkersInTheTitlePageAreText)
{
    EXPECT_EQ(NativeFountainParser::stripInlineMarkup(u"\\_my\\_script\\_ *bold* _under_ \\\\"_s),
              u"_my_script_ bold under \\"_s);
}

TEST(FountainReader, PlainTextFileReadsAsFountain)
{
    const auto model =
        NativeFountainParser::parse(QByteArray("INT. HOUSE - DAY\n\nBOB\nHi."), u"/a/notes.txt"_s, readAt);

    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->meta.title, u"notes"_s);
    EXPECT_EQ(describe(model->elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"character:BOB"_s, u"dialogue:Hi."_s}));
}

} // namespace

namespace {

struct CutShortCase {
    const char* name;
    QByteArray bytes;
    QStringList elements;
};

void PrintTo(const CutShortCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainCutShortTest : public testing::TestWithParam<CutShortCase> {};

// A file cut short, or not Fountain at all, opens as far as it reads, with every word it holds.
TEST_P(FountainCutShortTest, ReadsAsFarAsItGoes)
{
    // Called with bytes, since damaged input must get through decoding as well as parsing.
    const auto model = NativeFountainParser::parse(GetParam().bytes, u"/a/F.fountain"_s, readAt);

    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(describe(model->elements), GetParam().elements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FountainCutShortTest,
    testing::Values(
        CutShortCase{"BoneyardNeverClosed",
                     "He waits.\n\n/* old\n\nscene",
                     {u"action:He waits."_s, u"note:old"_s, u"action:scene"_s}},
        CutShortCase{
            "NoteNeverClosed", "He waits. [[a note\n\nmore", {u"action:He waits. [[a note"_s, u"action:more"_s}},
        CutShortCase{"ParenthesisNeverClosed", "BOB\n(quietly\nHi", {u"character:BOB"_s, u"dialogue:(quietly Hi"_s}},
        CutShortCase{"TitlePageOnly", "Title: Big\nAuthor:", {u"scene:"_s}},
        CutShortCase{"CueAtTheEnd", "INT. HOUSE - DAY\n\nBOB", {u"scene:INT. HOUSE - DAY"_s, u"action:BOB"_s}},
        CutShortCase{"NotText", "PK\x03\x04\x14 word", {u"action:PK\u0003\u0004\u0014 word"_s}}),
    [](const testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.name); });

} // namespace
