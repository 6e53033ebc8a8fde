// The Fountain writer: the layout of the text, the paragraph of each element, the markers it adds, and
// what reading its text back keeps.
#include "FormatsTestSupport.h"

#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"

using FormatsTest::describe;

namespace {

// One time serves both for building models and for reading them back, so a difference in stamps
// cannot come from the clock.
const QDateTime writtenAt(QDate(2025, 3, 4), QTime(10, 0, 0), Qt::UTC);

// Makes an element with no scene number, dual side or page break; the helpers side, numbered and
// breaking add those.
ScreenplayElement fountainElement(qint64 id, const QString& type, const QString& text)
{
    return ScreenplayElement(id, type, text);
}

// Takes the element by value and returns the changed copy, so calls can be nested inside the
// initializer lists of the case tables. The side decides whether a line joins the cue above it:
// the writer parts dialogue from a character whose side differs.
ScreenplayElement side(ScreenplayElement e, const QString& dual)
{
    e.setDualDialogue(DualDialogueSideWord::fromText(dual));
    return e;
}

// A script with these elements and no title-page text.
QuirewellDocumentModel fountainScript(const QList<ScreenplayElement>& elements)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"T"_s, writtenAt);
    // With no title-page fields the written text holds nothing but the elements, so the cases can
    // compare it whole.
    model.titlePage = JSONObject{};
    model.elements = elements;
    return model;
}

// Reads through the text overload and keeps the elements alone; title page and notes are dropped,
// so tests of those call the parser directly.
QList<ScreenplayElement> readBack(const QString& text)
{
    return NativeFountainParser::parse(text, u"/a/x.fountain"_s, writtenAt).elements;
}

TEST(FountainWriter, ScriptWithoutTitlePageOrNotes)
{
    const QString text = NativeFountainWriter::text(fountainScript({fountainElement(1, u"action"_s, u"He waits."_s)}));

    // A script ends in exactly one line break, and no blank line is put before the first paragraph
    // when that is not needed.
    EXPECT_EQ(text, u"He waits.\n"_s);
}

struct ParagraphCase {
    const char* name;
    QList<ScreenplayElement> elements;
    QString text;
};

void PrintTo(const ParagraphCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainParagraphTest : public testing::TestWithParam<ParagraphCase> {};

TEST_P(FountainParagraphTest, Writes)
{
    // Compares the complete text, so blank lines between paragraphs and the final line break are
    // part of each expectation.
    EXPECT_EQ(NativeFountainWriter::text(fountainScript(GetParam().elements)), GetParam().text);
}

// The number is stored as given; trimming is left to the writer, which turns " 4 " into #4# after
// the heading.
ScreenplayElement numbered(ScreenplayElement e, const QString& number)
{
    e.setSceneNumber(number);
    return e;
}

// The writer gives a page break a paragraph of its own, ===, ahead of the element, unless the
// element continues a speech.
ScreenplayElement breaking(ScreenplayElement e)
{
    e.setPageBreakBefore(true);
    return e;
}

// Cues are written with @ whatever their case. In CharacterParagraphLines, "= x" and "...and" are
// separate dialogues, parted by a line of two spaces because an empty line would end the speech.
// In DualSides, "Yo." is on the left under a cue on the right, so it leaves the speech and becomes
// forced action, !Yo. In BackslashesEscaped, \* becomes \\*, while the last backslash stands
// before nothing and stays single; of the pair before the space only the first is doubled, giving
// three. KeyLineFirst starts with an empty line, which the reader takes as the end of any title
// page.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainParagraphTest,
    testing::Values(
        ParagraphCase{"NumberedScene",
                      {numbered(fountainElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s), u" 4 "_s)},
                      u"INT. HOUSE - DAY #4#\n"_s},
        ParagraphCase{"ForcedScene", {fountainElement(1, u"scene"_s, u"Flashback"_s)}, u".FLASHBACK\n"_s},
        ParagraphCase{"EmptyScene", {fountainElement(1, u"scene"_s, {})}, u".\n"_s},
        ParagraphCase{"Actions",
                      {fountainElement(1, u"action"_s, u"BOOM."_s), fountainElement(2, u"action"_s, u"...and then"_s),
                       fountainElement(3, u"action"_s, u"He waits."_s)},
                      u"!BOOM.\n\n!...and then\n\nHe waits.\n"_s},
        ParagraphCase{"EmptyActionLeftOut",
                      {fountainElement(1, u"action"_s, u"Aa."_s), fountainElement(2, u"action"_s, u" "_s),
                       fountainElement(3, u"action"_s, u"Bb."_s)},
                      u"Aa.\n\nBb.\n"_s},
        ParagraphCase{"DualCharacterParagraph",
                      {side(fountainElement(1, u"character"_s, u"bob"_s), u"right"_s),
                       side(fountainElement(2, u"parenthetical"_s, u"(beat)"_s), u"right"_s),
                       side(fountainElement(3, u"dialogue"_s, u".45 it was"_s), u"right"_s)},
                      u"@bob ^\n(beat)\n\\.45 it was\n"_s},
        ParagraphCase{"DialogueOfAnotherSide",
                      {side(fountainElement(1, u"character"_s, u"BOB"_s), u"right"_s),
                       fountainElement(2, u"dialogue"_s, u"Hi."_s)},
                      u"@BOB ^\n\n!Hi.\n"_s},
        ParagraphCase{"PageBreakBeforeCharacter",
                      {fountainElement(1, u"action"_s, u"Aa."_s),
                       breaking(fountainElement(2, u"character"_s, u"BOB"_s)),
                       fountainElement(3, u"dialogue"_s, u"Hi."_s)},
                      u"Aa.\n\n===\n\n@BOB\nHi.\n"_s},
        // An element joined to a character paragraph cannot start a page.
        ParagraphCase{"PageBreakInsideCharacterParagraph",
                      {fountainElement(1, u"character"_s, u"BOB"_s),
                       breaking(fountainElement(2, u"parenthetical"_s, u"(beat)"_s)),
                       breaking(fountainElement(3, u"dialogue"_s, u"Hi."_s)),
                       breaking(fountainElement(4, u"action"_s, u"Aa."_s))},
                      u"@BOB\n(beat)\nHi.\n\n===\n\nAa.\n"_s},
        // Dialogue lines stay lines of the paragraph, whatever they hold.
        ParagraphCase{
            "CharacterParagraphLines",
            {fountainElement(1, u"character"_s, u"Ann (v.o.)"_s), fountainElement(2, u"dialogue"_s, u"Hello."_s),
             fountainElement(3, u"parenthetical"_s, u"(beat)"_s), fountainElement(4, u"dialogue"_s, u"= x"_s),
             fountainElement(5, u"dialogue"_s, u"...and"_s), fountainElement(6, u"parenthetical"_s, u".(odd)"_s)},
            u"@Ann (v.o.)\nHello.\n(beat)\n= x\n  \n\\...and\n.(odd)\n"_s},
        // Each side gets its own paragraph; only the right one is marked.
        ParagraphCase{"DualSides",
                      {side(fountainElement(1, u"character"_s, u"Ann"_s), u"left"_s),
                       side(fountainElement(2, u"dialogue"_s, u"Hi."_s), u"left"_s),
                       side(fountainElement(3, u"character"_s, u"Bob"_s), u"right"_s),
                       side(fountainElement(4, u"parenthetical"_s, u"(beat)"_s), u"right"_s),
                       side(fountainElement(5, u"dialogue"_s, u"Yo."_s), u"left"_s),
                       side(fountainElement(6, u"character"_s, u"Cy"_s), u"left"_s)},
                      u"@Ann\nHi.\n\n@Bob ^\n(beat)\n\n!Yo.\n\n@Cy\n"_s},
        ParagraphCase{"OutsideCharacterParagraph",
                      {fountainElement(1, u"action"_s, u"Bob turns."_s),
                       fountainElement(2, u"parenthetical"_s, u"(aside)"_s),
                       fountainElement(3, u"dialogue"_s, u"Psst."_s), fountainElement(4, u"general"_s, u"Hm."_s)},
                      u"Bob turns.\n\n!(aside)\n\n!Psst.\n\nHm.\n"_s},
        ParagraphCase{"Markers",
                      {fountainElement(1, u"transition"_s, u"cut to:"_s),
                       fountainElement(2, u"centered"_s, u"THE END"_s), fountainElement(3, u"lyrics"_s, u"La la"_s),
                       fountainElement(4, u"outline-2"_s, u"Act"_s), fountainElement(5, u"summary"_s, u"Bob leaves."_s),
                       fountainElement(6, u"note"_s, u"fix"_s), fountainElement(7, u"shot"_s, u"close on the key"_s),
                       fountainElement(8, u"cast-list"_s, u"Bob"_s)},
                      u">cut to:\n\n> THE END <\n\n~La la\n\n## Act\n\n= Bob leaves.\n\n/* fix */\n\n"
                      u"!close on the key\n\n!Bob\n"_s},
        // Action that starts with a marker, or would read as a heading or a parenthetical, gets "!"; other
        // action is written as it stands.
        ParagraphCase{"MarkedLowerCaseAction",
                      {fountainElement(1, u"action"_s, u"@home"_s), fountainElement(2, u"action"_s, u"#tag"_s),
                       fountainElement(3, u"action"_s, u"~wave"_s), fountainElement(4, u"action"_s, u"=x"_s),
                       fountainElement(5, u"action"_s, u">go"_s), fountainElement(6, u"action"_s, u"/*no"_s),
                       fountainElement(7, u"action"_s, u"!bang"_s), fountainElement(8, u"action"_s, u"int. kitchen"_s),
                       fountainElement(9, u"action"_s, u"(quietly)"_s)},
                      u"!@home\n\n!#tag\n\n!~wave\n\n!=x\n\n!>go\n\n!/*no\n\n!!bang\n\n!int. kitchen\n\n"
                      u"!(quietly)\n"_s},
        ParagraphCase{"ActionAfterLoneCharacter",
                      {fountainElement(1, u"character"_s, u"BOB"_s), fountainElement(2, u"action"_s, u"He waits."_s)},
                      u"@BOB\n\nHe waits.\n"_s},
        ParagraphCase{"UpperCaseActionOnTwoLines",
                      {fountainElement(1, u"action"_s, u"LINE ONE\nLINE TWO"_s)},
                      u"!LINE ONE\nLINE TWO\n"_s},
        // A backslash the reader would take for an escape is doubled.
        ParagraphCase{
            "BackslashesEscaped", {fountainElement(1, u"action"_s, u"a\\*b \\\\ c\\"_s)}, u"a\\\\*b \\\\\\ c\\\n"_s},
        ParagraphCase{
            "TransitionsAndActs",
            {fountainElement(1, u"transition"_s, u"fade to black"_s), fountainElement(2, u"new-act"_s, u"act two"_s),
             fountainElement(3, u"end-of-act"_s, u"end of act"_s), fountainElement(4, u"sequence"_s, u"the chase"_s),
             fountainElement(5, u"outline-1"_s, u"One"_s), fountainElement(6, u"outline-3"_s, u"Three"_s)},
            u">fade to black\n\n!act two\n\n!end of act\n\n!the chase\n\n# One\n\n### Three\n"_s},
        // Without a title page, a first paragraph of key lines is kept out of the title page.
        ParagraphCase{"KeyLineFirst", {fountainElement(1, u"action"_s, u"Note: buy milk"_s)}, u"\nNote: buy milk\n"_s}),
    [](const testing::TestParamInfo<ParagraphCase>& info) { return std::string(info.param.name); });

TEST(FountainWriter, TitlePage)
{
    QuirewellDocumentModel model = fountainScript({fountainElement(1, u"action"_s, u"Aa."_s)});
    // Holds one field for each rule: authors is the template's placeholder and source is blank, so
    // both are left out; imageName is no title-page text and is not written either; contact has
    // several lines, with Windows line breaks and an empty line between them.
    model.titlePage = JSONObject{
        {u"title"_s, u"Big"_s},      {u"credit"_s, u"Written by"_s},    {u"authors"_s, u"Name of First Writer"_s},
        {u"source"_s, u"  "_s},      {u"draftDate"_s, u"3/4/2025"_s},   {u"contact"_s, u"12 Main St\r\n\r\n555-0100"_s},
        {u"notes"_s, u"kept out"_s}, {u"imageName"_s, u"not a field"_s}};

    const QString text = NativeFountainWriter::text(model);

    // A value of one line follows its key, while a value of several goes below it with a tab
    // before each line, so that the reader takes them as continuations. One empty line then parts
    // the page from the script.
    EXPECT_EQ(text,
              u"Title: Big\nCredit: Written by\nDraft date: 3/4/2025\nContact:\n\t12 Main St\n\t555-0100\n"
              u"Notes: kept out\n\nAa.\n"_s);
    // The null path rules out a title taken from a file name.
    const QuirewellDocumentModel again = NativeFountainParser::parse(text, {}, writtenAt);
    // The value is not identical to the one written: \r\n has become \n and the empty line is
    // gone, since an empty line in the file would end the page.
    EXPECT_EQ(again.titlePageFields().value(u"contact"_s), u"12 Main St\n555-0100"_s);
    EXPECT_EQ(describe(again.elements), QStringList{u"action:Aa."_s});
}

TEST(FountainWriter, AddressPlaceholderIsLeftOut)
{
    // Both lines of the contact are template text, and the match has to hold with Windows line
    // breaks too.
    QuirewellDocumentModel model = fountainScript({});
    model.titlePage = JSONObject{{u"contact"_s, u"Address\r\nPhone Number"_s}};

    // With no field left and no elements, the text is a single line break and has no bare
    // "Contact:" key.
    EXPECT_EQ(NativeFountainWriter::text(model), u"\n"_s);
}

// Builds a note complete enough to compare with == after a round trip.
ScreenplayScriptNote fountainNote(qint64 elementId, qint64 offset, qint64 length, const QString& title)
{
    ScreenplayScriptNote made;
    // The title doubles as the id, so notes in one script need different titles to be told apart.
    made.setId(title);
    made.setElementId(elementId);
    made.setOffset(offset);
    made.setLength(length);
    made.setTitle(title);
    // The creation time must be set: a note without one gets the time of reading, and the copy
    // read back would then differ from the original.
    made.setCreatedAt(u"2024-01-01T00:00:00Z"_s);
    made.setUpdatedAt(u"2024-01-01T00:00:00Z"_s);
    return made;
}

TEST(FountainWriter, NotesBlockComesLastAndReadsBack)
{
    QuirewellDocumentModel model = fountainScript({fountainElement(1, u"action"_s, u"He waits."_s)});
    // Offset 3 and length 5 cover "waits" in "He waits.".
    model.notes = {fountainNote(1, 3, 5, u"a"_s)};

    const QString text = NativeFountainWriter::text(model);
    const QuirewellDocumentModel again = NativeFountainParser::parse(text, {}, writtenAt);

    // The payload is Base64, so only the frame is checked as text; what it holds is checked by
    // reading it back below.
    EXPECT_TRUE(text.startsWith(u"He waits.\n\n/* QUIREWELL-SCRIPTNOTES:"_s));
    EXPECT_TRUE(text.endsWith(u" */\n"_s));
    EXPECT_EQ(describe(again.elements), QStringList{u"action:He waits."_s});
    // Compares whole notes, with their ids and times, and not just the short description.
    EXPECT_EQ(again.notes, model.notes);
}

// Element ids of an edited script are not 1, 2, 3...; the notes name the elements the reader will make.
TEST(FountainWriter, NotesFollowTheirElementsThroughRenumbering)
{
    // The ids are out of order on purpose, and element 30 is an empty action, which is not
    // written. The reader therefore makes three elements: 7 becomes 1, 12 becomes 2 and 9 becomes
    // 3.
    QuirewellDocumentModel model = fountainScript(
        {fountainElement(7, u"scene"_s, u"INT. HOUSE - DAY"_s), fountainElement(30, u"action"_s, {}),
         fountainElement(12, u"character"_s, u"BOB"_s), fountainElement(9, u"dialogue"_s, u"Hello there."_s)});
    // The ranges cover "there" in the dialogue and "HOUSE" in the heading. The third note names
    // element 99, which the script does not hold.
    model.notes = {fountainNote(9, 6, 5, u"on dialogue"_s), fountainNote(7, 4, 5, u"on scene"_s),
                   fountainNote(99, 0, 0, u"gone"_s)};

    const QuirewellDocumentModel again = NativeFountainParser::parse(NativeFountainWriter::text(model), {}, writtenAt);

    // Notes keep their order in the list, not the order of their elements. The note on the missing
    // element is not lost: it moves to the end of the last element, where offset 12 is the length
    // of "Hello there.".
    EXPECT_EQ(FormatsTest::describeNotes(again.notes),
              (QStringList{u"3 6+5 on dialogue"_s, u"1 4+5 on scene"_s, u"3 12+0 gone"_s}));
}

// Text that opens a comment in one paragraph and closes it in a later one reads back as one note over
// both; the script's notes are then placed by their place in the text.
TEST(FountainWriter, NotesOverACommentAcrossParagraphs)
{
    QuirewellDocumentModel model = fountainScript({fountainElement(1, u"action"_s, u"He waits.\n/*"_s),
                                                   fountainElement(2, u"action"_s, u"Then */ goes."_s),
                                                   fountainElement(3, u"action"_s, u"The end."_s)});
    // The range covers "end" in "The end.", the element after the comment.
    model.notes = {fountainNote(3, 4, 3, u"on the end"_s)};

    const QuirewellDocumentModel again = NativeFountainParser::parse(NativeFountainWriter::text(model), {}, writtenAt);

    // What precedes the comment, the comment itself and what follows it each become an element:
    // "He waits.", "Then" and "goes.".
    EXPECT_EQ(describe(again.elements),
              (QStringList{u"action:He waits."_s, u"note:Then"_s, u"action:goes."_s, u"action:The end."_s}));
    ASSERT_EQ(again.notes.size(), 1);
    // "The end." was element 3 when written and is the fourth one read. Counting written
    // paragraphs would have put the note on "goes.".
    EXPECT_EQ(again.notes[0].elementId(), 4);
}

// Unlike ParagraphCase, which fixes the written text, this fixes only what the reader makes of it,
// so the markup in between may change as long as the meaning holds.
struct ReadBackCase {
    const char* name;
    QList<ScreenplayElement> elements;
    QStringList readBack;
};

void PrintTo(const ReadBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainReadBackTest : public testing::TestWithParam<ReadBackCase> {};

// What reading the written text gives, where it is not the script that was written.
TEST_P(FountainReadBackTest, ReadsBack)
{
    const QString written = NativeFountainWriter::text(fountainScript(GetParam().elements));

    // On failure the written text is printed as well, which shows whether the writer or the reader
    // caused the difference.
    EXPECT_EQ(describe(readBack(written)), GetParam().readBack) << written.toStdString();
}

// DialogueOfAnotherSideIsAction follows from the cue being on the right and the dialogue on no
// side: the writer forces the line as action, and "|right" in the description marks the side of
// the cue. An empty scene is written as a lone dot, and the reader makes no element of it. The
// marked actions must lose exactly one "!": "!bang" is written as "!!bang" and comes back as
// "!bang".
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainReadBackTest,
    testing::Values(
        ReadBackCase{
            "ParentheticalsInsideASpeech",
            {fountainElement(1, u"character"_s, u"BOB"_s), fountainElement(2, u"parenthetical"_s, u"(quietly)"_s),
             fountainElement(3, u"dialogue"_s, u"Hello."_s), fountainElement(4, u"parenthetical"_s, u"(beat)"_s),
             fountainElement(5, u"dialogue"_s, u"Bye."_s)},
            {u"character:BOB"_s, u"parenthetical:(quietly)"_s, u"dialogue:Hello."_s, u"parenthetical:(beat)"_s,
             u"dialogue:Bye."_s}},
        ReadBackCase{"DialogueOfAnotherSideIsAction",
                     {side(fountainElement(1, u"character"_s, u"BOB"_s), u"right"_s),
                      fountainElement(2, u"dialogue"_s, u"Hi."_s)},
                     {u"character:BOB|right"_s, u"action:Hi."_s}},
        ReadBackCase{"MarkedActionStaysAction",
                     {fountainElement(1, u"action"_s, u"@home"_s), fountainElement(2, u"action"_s, u"!bang"_s),
                      fountainElement(3, u"action"_s, u"/*no"_s)},
                     {u"action:@home"_s, u"action:!bang"_s, u"action:/*no"_s}},
        ReadBackCase{"ActionThatReadsAsAnotherKind",
                     {fountainElement(1, u"action"_s, u"int. living room with instrument"_s),
                      fountainElement(2, u"action"_s, u"(quietly)"_s)},
                     {u"action:int. living room with instrument"_s, u"action:(quietly)"_s}},
        // Fountain has no shots: one outside the patterns comes back as action, in its case.
        ReadBackCase{"ShotOutsideThePatterns", {fountainElement(1, u"shot"_s, u"the key"_s)}, {u"action:the key"_s}},
        ReadBackCase{"EmptySceneIsNothing",
                     {fountainElement(1, u"scene"_s, {}), fountainElement(2, u"action"_s, u"Aa."_s)},
                     {u"action:Aa."_s}},
        ReadBackCase{"KeyLineFirstStaysInTheBody",
                     {fountainElement(1, u"action"_s, u"Note: buy milk"_s)},
                     {u"action:Note: buy milk"_s}}),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

TEST(FountainWriter, FountainRoundTrip)
{
    // The first read takes the fixture as it is, so the comparisons below are between two
    // readings, not between the fixture's bytes and the writer's.
    const auto first = NativeFountainParser::parse(FormatsTest::fixture(u"roundtrip.fountain"_s),
                                                   u"/a/roundtrip.fountain"_s, writtenAt);
    ASSERT_TRUE(first.has_value());

    // Uses data and not text, so the encoding of the bytes is part of the round trip too.
    const QByteArray written = NativeFountainWriter::data(*first);
    // Path and time are the same as in the first read; otherwise a title from the file name, or a
    // note stamped on reading, could differ for reasons that have nothing to do with the writer.
    const auto second = NativeFountainParser::parse(written, u"/a/roundtrip.fountain"_s, writtenAt);

    ASSERT_TRUE(second.has_value());
    // Descriptions are compared here, so this step settles kind and text; the full comparison of
    // elements comes with the third read.
    EXPECT_EQ(describe(second->elements), describe(first->elements));
    EXPECT_EQ(second->titlePage, first->titlePage);
    EXPECT_EQ(second->meta, first->meta);
    // Checked before the notes themselves because a difference between short descriptions is easy
    // to read in the failure message.
    EXPECT_EQ(FormatsTest::describeNotes(second->notes), FormatsTest::describeNotes(first->notes));
    EXPECT_EQ(second->notes, first->notes);
    // Once read back, the script writes and reads again unchanged.
    const QByteArray again = NativeFountainWriter::data(*second);
    // From the second read on nothing may change any more: the elements and notes are equal in
    // full and the bytes are the same. A writer that added an escape or a blank line at each pass
    // would fail here.
    const auto third = NativeFountainParser::parse(again, u"/a/roundtrip.fountain"_s, writtenAt);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->elements, second->elements);
    EXPECT_EQ(third->notes, second->notes);
    // Compared as std::string, so that a failure prints the text.
    EXPECT_EQ(NativeFountainWriter::data(*third).toStdString(), again.toStdString());
}

} // namespace

namespace {

// Action whose first or a later line starts with a Fountain marker, in lower and upper case, stays one
// action with its text when it is written and read back.
TEST(FountainWriter, ActionLinesStartingWithAMarkerReadBackAsAction)
{
    // Besides whole markers the list holds "[", a single bracket that must not be taken for the
    // start of a note, and ".", which would otherwise force a heading.
    const QStringList markers{u"@"_s, u"#"_s, u"~"_s, u"="_s, u">"_s, u"/*"_s, u"!"_s, u"."_s, u"["_s};
    QList<ScreenplayElement> elements;
    QStringList expected; // the reader joins the lines of an action with a space
    qint64 id = 0;
    // Three actions are made per marker: marker first in lower case, marker first in capitals, and
    // marker at the start of the second line. For "@" they are "@home again", "@HOME AGAIN" and
    // "She waits.", line break, "@then leaves". The last is expected as "She waits. @then leaves".
    for (const QString& marker : markers) {
        // The ids run on through the three elements, since << evaluates its operands from left to
        // right.
        elements << fountainElement(++id, u"action"_s, marker + u"home again"_s)
                 << fountainElement(++id, u"action"_s, marker + u"HOME AGAIN"_s)
                 << fountainElement(++id, u"action"_s, u"She waits.\n"_s + marker + u"then leaves"_s);
        expected << u"action:"_s + marker + u"home again"_s << u"action:"_s + marker + u"HOME AGAIN"_s
                 << u"action:She waits. "_s + marker + u"then leaves"_s;
    }

    // All 27 actions are written as one script, so a marker that escapes its paragraph, such as an
    // opened comment, would also spoil the neighbours.
    const QString text = NativeFountainWriter::text(fountainScript(elements));

    // One list comparison covers number, order, kind and text of the elements.
    EXPECT_EQ(describe(readBack(text)), expected) << text.toStdString();
}

} // namespace

namespace {

// An empty readBack stands for "the same as written", so a case can't use it to expect that
// nothing is read.
struct RoundTripCase {
    const char* name;
    QList<ScreenplayElement> elements;
    QStringList readBack; // when it is not the elements written
};

void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// A script written as Fountain reads back as the same script: each element keeps its kind, text and case
// (an element Fountain has no form for comes back as action), and once read, it writes and reads again
// byte for byte.
TEST_P(FountainRoundTripTest, ReadsBackAsWritten)
{
    // The case's ids are used as they stand; the comparison goes by description, so the numbering
    // of the reader plays no part in it.
    const QuirewellDocumentModel model = fountainScript(GetParam().elements);

    const QString written = NativeFountainWriter::text(model);
    const QList<ScreenplayElement> again = readBack(written);

    // Most kinds survive unchanged and need no list of their own; a case gives one where case,
    // line breaks or kind are expected to change.
    const QStringList expected = GetParam().readBack.isEmpty() ? describe(GetParam().elements) : GetParam().readBack;
    EXPECT_EQ(describe(again), expected) << written.toStdString();
    // Starts from what was read, not from the case's own elements, because the first pass may
    // change the script. "int. kitchen - night" comes back in capitals, and an action on two lines
    // comes back on one.
    const QString rewritten = NativeFountainWriter::text(fountainScript(again));
    // Reads and writes once more and expects the same text, so the first rewriting has to be a
    // form the pair no longer changes.
    EXPECT_EQ(NativeFountainWriter::text(fountainScript(readBack(rewritten))).toStdString(), rewritten.toStdString());
}

// The cases without a readBack list hold the strict promise. "Smash to:" keeps its case, cues such
// as "McCLANE", "WALTER, JR." or one in a script without capitals stay cues, and backslashes
// before * and _ survive. In EmptyLinesInsideADialogue one dialogue holding an empty line comes
// back as two, and the empty dialogue disappears, so three elements after the cue become three
// others. In NoFountainElementIsAction, "Psst." is dialogue with no cue above it, and lower-case
// "act two" does not read as an act heading, though "ACT TWO" in EveryKind does.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainRoundTripTest,
    testing::Values(
        RoundTripCase{
            "EveryKind",
            {numbered(fountainElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s), u"4"_s),
             fountainElement(2, u"action"_s, u"Bob waits."_s), fountainElement(3, u"character"_s, u"BOB"_s),
             fountainElement(4, u"parenthetical"_s, u"(quietly)"_s), fountainElement(5, u"dialogue"_s, u"Hello."_s),
             fountainElement(6, u"parenthetical"_s, u"(beat)"_s), fountainElement(7, u"dialogue"_s, u"Bye."_s),
             fountainElement(8, u"transition"_s, u"CUT TO:"_s), fountainElement(9, u"centered"_s, u"THE END"_s),
             fountainElement(10, u"lyrics"_s, u"La la"_s), fountainElement(11, u"outline-1"_s, u"One"_s),
             fountainElement(12, u"outline-2"_s, u"Two"_s), fountainElement(13, u"outline-3"_s, u"Three"_s),
             fountainElement(14, u"summary"_s, u"Bob leaves."_s), fountainElement(15, u"note"_s, u"fix this"_s),
             fountainElement(16, u"shot"_s, u"CLOSE ON the key"_s), fountainElement(17, u"new-act"_s, u"ACT TWO"_s),
             fountainElement(18, u"end-of-act"_s, u"END OF ACT TWO"_s),
             fountainElement(19, u"sequence"_s, u"SEQUENCE 3"_s)}},
        // A shot in capitals outside the patterns comes back as action, and does not take the action under
        // it as its dialogue.
        RoundTripCase{
            "ShotOverAction",
            {fountainElement(1, u"shot"_s, u"BOB'S HANDS"_s), fountainElement(2, u"action"_s, u"They shake."_s)},
            {u"action:BOB'S HANDS"_s, u"action:They shake."_s}},
        RoundTripCase{"TransitionsInTheirCase",
                      {fountainElement(1, u"transition"_s, u"cut to black"_s),
                       fountainElement(2, u"transition"_s, u"Smash to:"_s)}},
        RoundTripCase{"ActionThatLooksLikeOtherKinds",
                      {fountainElement(1, u"action"_s, u"int. living room with instrument"_s),
                       fountainElement(2, u"action"_s, u"(beat)"_s),
                       fountainElement(3, u"action"_s, u"And on that we cut to:"_s),
                       fountainElement(4, u"action"_s, u"CLOSE ON the key."_s),
                       fountainElement(5, u"action"_s, u"ACT one begins."_s),
                       fountainElement(6, u"action"_s, u"BOOM!\nThe door flies open."_s),
                       fountainElement(7, u"action"_s, u"INT. HOUSE\nshe waits"_s)},
                      // The reader joins the lines of a paragraph with spaces.
                      {u"action:int. living room with instrument"_s, u"action:(beat)"_s,
                       u"action:And on that we cut to:"_s, u"action:CLOSE ON the key."_s, u"action:ACT one begins."_s,
                       u"action:BOOM! The door flies open."_s, u"action:INT. HOUSE she waits"_s}},
        // A first action of key lines after a note is not taken for a title page.
        RoundTripCase{
            "KeyLinesAfterANote",
            {fountainElement(1, u"note"_s, u"first"_s), fountainElement(2, u"action"_s, u"Title: not a page"_s)}},
        RoundTripCase{"CuesAsTyped",
                      {fountainElement(1, u"character"_s, u"McCLANE"_s),
                       fountainElement(2, u"dialogue"_s, u"Yippee."_s),
                       fountainElement(3, u"character"_s, u"HANS (on the radio)"_s),
                       fountainElement(4, u"dialogue"_s, u"Come in."_s)}},
        RoundTripCase{"EmphasisAndBackslashes",
                      {fountainElement(1, u"action"_s, u"He *really* waits \\*here\\* and \\\\ there\\_."_s),
                       fountainElement(2, u"character"_s, u"ANN"_s),
                       fountainElement(3, u"dialogue"_s, u"A \\_b\\_ c\\."_s)}},
        RoundTripCase{"DualDialogue",
                      {side(fountainElement(1, u"character"_s, u"ANN"_s), u"left"_s),
                       side(fountainElement(2, u"parenthetical"_s, u"(low)"_s), u"left"_s),
                       side(fountainElement(3, u"dialogue"_s, u"Now?"_s), u"left"_s),
                       side(fountainElement(4, u"character"_s, u"BOB"_s), u"right"_s),
                       side(fountainElement(5, u"dialogue"_s, u"Now."_s), u"right"_s),
                       fountainElement(6, u"action"_s, u"They run."_s)}},
        // Fountain writes headings in capitals.
        RoundTripCase{
            "LowerCaseHeading",
            {fountainElement(1, u"scene"_s, u"int. kitchen - night"_s), fountainElement(2, u"action"_s, u"Aa."_s)},
            {u"scene:INT. KITCHEN - NIGHT"_s, u"action:Aa."_s}},
        // Two dialogues in a row stay two, parted by Fountain's blank line inside a speech.
        RoundTripCase{"DialoguesInARow",
                      {fountainElement(1, u"character"_s, u"JUDGE"_s), fountainElement(2, u"dialogue"_s, u"Order!"_s),
                       fountainElement(3, u"dialogue"_s, u"We will *not* have this."_s),
                       fountainElement(4, u"parenthetical"_s, u"(beat)"_s),
                       fountainElement(5, u"dialogue"_s, u"Sit."_s), fountainElement(6, u"dialogue"_s, u"Down."_s)}},
        RoundTripCase{"EmptyLinesInsideADialogue",
                      {fountainElement(1, u"character"_s, u"ANN"_s),
                       fountainElement(2, u"dialogue"_s, u"First.\n\nSecond."_s), fountainElement(3, u"dialogue"_s, {}),
                       fountainElement(4, u"dialogue"_s, u"Third."_s)},
                      {u"character:ANN"_s, u"dialogue:First."_s, u"dialogue:Second."_s, u"dialogue:Third."_s}},
        RoundTripCase{
            "CuesOfEveryShape",
            {fountainElement(1, u"character"_s, u"WALTER, JR."_s), fountainElement(2, u"dialogue"_s, u"Morning."_s),
             fountainElement(3, u"character"_s, u"MRS. SMITH (V.O.)"_s), fountainElement(4, u"dialogue"_s, u"Hi."_s),
             fountainElement(5, u"character"_s, u"ИВАН"_s), fountainElement(6, u"dialogue"_s, u"Где же они?"_s),
             fountainElement(7, u"character"_s, u"ユキ"_s), fountainElement(8, u"dialogue"_s, u"遅いね。"_s)}},
        RoundTripCase{"UnderscoresCapitalsAndEmphasis",
                      {fountainElement(1, u"action"_s, u"snake_case, _under_ and **bold** stay."_s),
                       fountainElement(2, u"action"_s, u"THE SIGN READS: NOWHERE."_s),
                       fountainElement(3, u"action"_s, u"Fade out."_s),
                       fountainElement(4, u"action"_s, u"Panning to:"_s),
                       fountainElement(5, u"action"_s, u"Pan left to the door."_s)}},
        // Where Fountain has no such element, the element comes back as action with its text and case.
        RoundTripCase{
            "NoFountainElementIsAction",
            {fountainElement(1, u"new-act"_s, u"act two"_s), fountainElement(2, u"sequence"_s, u"the chase"_s),
             fountainElement(3, u"general"_s, u"Hm."_s), fountainElement(4, u"cast-list"_s, u"Bob, Ann"_s),
             fountainElement(5, u"dialogue"_s, u"Psst."_s)},
            {u"action:act two"_s, u"action:the chase"_s, u"action:Hm."_s, u"action:Bob, Ann"_s, u"action:Psst."_s}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(FountainWriter, TitlePageReadsBackAsWritten)
{
    QuirewellDocumentModel model = fountainScript({fountainElement(1, u"action"_s, u"Aa."_s)});
    // Values are chosen to look like markup or structure. The reader strips emphasis from a title,
    // so *draft* keeps its asterisks only if the writer escapes them. Authors holds a backslash
    // before an asterisk, an underscore inside a name, and a third line that looks like the Title
    // key but must stay in the value. The same goes for "Phone: 555" in contact.
    model.titlePage = JSONObject{{u"title"_s, u"complete_nonsense *draft*"_s},
                                 {u"credit"_s, u"Written by"_s},
                                 {u"authors"_s, u"Ann \\* Bo\nCy_Dee\nTitle: a line, not a key"_s},
                                 {u"contact"_s, u"12 Main St\nPhone: 555"_s},
                                 {u"copyright"_s, u"2025"_s}};

    // With a null path, a title lost in writing would come back as "Untitled Screenplay" and fail
    // the comparison below.
    const QuirewellDocumentModel again = NativeFountainParser::parse(NativeFountainWriter::text(model), {}, writtenAt);

    // Compares with the model's own fields, not with repeated literals, so a value changed above
    // needs no second edit. A key added above has to be added to this list as well, or it goes
    // unchecked.
    for (const QString& key : {u"title"_s, u"credit"_s, u"authors"_s, u"contact"_s, u"copyright"_s})
        EXPECT_EQ(again.titlePageFields().value(key), model.titlePageFields().value(key)) << key.toStdString();
    // No line of the page may spill into the script, as a wrongly ended value would make it do.
    EXPECT_EQ(describe(again.elements), QStringList{u"action:Aa."_s});
}

} // namespace
