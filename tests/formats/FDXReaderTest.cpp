// Table tests of the FDX reader: paragraphs, title page, script notes, refusals and outside input.
#include "FormatsTestSupport.h"

#include "formats/fdx/NativeFDXParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

using FormatsTest::describe;

namespace {

// The fixed clock handed to every parse here. It sits one hour ahead of UTC, so 11:00 has to come
// out as 10:00Z in the stamped times, and a mix-up between local time and UTC shows at once.
const QDateTime now(QDate(2025, 3, 4), QTime(11, 0, 0), QTimeZone(3600));

// Wraps fragments in the smallest complete script file. `content` lands inside the Content
// element, while `rest` follows as its sibling, which is where the tests put title pages and
// script notes. Both are inserted as raw markup.
QByteArray finalDraft(const QString& content, const QString& rest = {})
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FinalDraft DocumentType=\"Script\" Version=\"6\">"
            u"<Content>"_s
            + content + u"</Content>"_s + rest + u"</FinalDraft>"_s)
        .toUtf8();
}

// Parses input that is expected to succeed. A refusal is recorded with its description, and a
// default model is returned so the caller can go on to its own checks. Tests that expect a refusal
// call the parser directly instead.
QuirewellDocumentModel read(const QByteArray& bytes, const QString& path = u"/a/script.fdx"_s)
{
    auto model = NativeFDXParser::parse(bytes, path, now);
    // This has to be an EXPECT: the ASSERT macros return without a value, so they do not compile
    // in a function that returns a model.
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().describe().toStdString());
    return model.value_or(QuirewellDocumentModel());
}

struct Case {
    // Becomes the test name suffix through the lambda that closes the suite, so it must be unique
    // within the suite and use only letters, digits and underscores.
    const char* name;
    QString content;
    // The expected output of describe(), one string per element: the type, a colon and the text,
    // then marks after a bar, such as "scene:INT. A|#12A" or "action:a|break".
    QStringList elements;
};

// GoogleTest finds this overload through the namespace of Case, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class FDXParagraphTest : public testing::TestWithParam<Case> {};

TEST_P(FDXParagraphTest, ReadsParagraphs)
{
    const QuirewellDocumentModel model = read(finalDraft(GetParam().content));

    EXPECT_EQ(describe(model.elements), GetParam().elements);
}

// Builds one paragraph. `attributes` follows the Type value directly, so it must bring its own
// leading space, as in " Number=\"7\"". `text` is not escaped: callers write entities and tags
// themselves. Passing all values to one arg() call keeps a percent sign in the text from being
// taken as a placeholder.
QString p(const QString& type, const QString& text, const QString& attributes = {})
{
    return u"<Paragraph Type=\"%1\"%2><Text>%3</Text></Paragraph>"_s.arg(type, attributes, text);
}

// Type names are trimmed and matched in any case, so " end of ACT " gives end-of-act. An unknown
// type falls back to action, but a paragraph with no Type at all is skipped. Blank action
// paragraphs vanish while a blank general one stays, and a script without elements still gets one
// empty scene. Breaks and tabs count as white space, and runs of it collapse. In a dual dialogue
// the second character switches to the right side, and a third stays there. A scene number on an
// action is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXParagraphTest,
    testing::Values(
        Case{"EmptyContent", {}, {u"scene:"_s}},
        Case{"PrefixedNameMatchesNothing",
             u"<x:Paragraph Type=\"Action\"><Text>a</Text></x:Paragraph>"_s,
             {u"scene:"_s}},
        Case{"NamesInAnyCase", u"<PARAGRAPH Type=\"Action\"><tExT>a</tExT></PARAGRAPH>"_s, {u"action:a"_s}},
        Case{"NoTypeIsIgnored", u"<Paragraph><Text>a</Text></Paragraph>"_s + p(u"Action"_s, u"b"_s), {u"action:b"_s}},
        Case{"Types",
             p(u"Scene Heading"_s, u"INT. A"_s) + p(u"Cast List"_s, u"c"_s) + p(u" end of ACT "_s, u"e"_s)
                 + p(u"Outline 2"_s, u"o"_s) + p(u"Unknown"_s, u"u"_s) + p(u""_s, u"v"_s),
             {u"scene:INT. A"_s, u"cast-list:c"_s, u"end-of-act:e"_s, u"outline-2:o"_s, u"action:u"_s, u"action:v"_s}},
        Case{"SceneNumber",
             p(u"Scene Heading"_s, u"INT. A"_s, u" Number=\"12A\""_s) + p(u"Action"_s, u"b"_s, u" Number=\"7\""_s),
             {u"scene:INT. A|#12A"_s, u"action:b"_s}},
        Case{"StartsNewPage",
             p(u"Action"_s, u"a"_s, u" StartsNewPage=\"YES\""_s) + p(u"Action"_s, u"b"_s, u" StartsNewPage=\"Yes\""_s)
                 + p(u"Action"_s, u"c"_s, u" StartsNewPage=\"No\""_s),
             {u"action:a|break"_s, u"action:b|break"_s, u"action:c"_s}},
        Case{"Revisions",
             p(u"Action"_s, u"a"_s, u" RevisionID=\"0\""_s) + p(u"Action"_s, u"b"_s, u" RevisionID=\"\""_s)
                 + p(u"Action"_s, u"c"_s, u" RevisionID=\"1\""_s)
                 + u"<Paragraph Type=\"Action\"><Text RevisionID=\"1\">d</Text></Paragraph>"_s
                 + u"<Paragraph Type=\"Action\"><Text>e<Style RevisionID=\"2\"/></Text></Paragraph>"_s,
             {u"action:a"_s, u"action:b"_s, u"action:c|revised"_s, u"action:d|revised"_s, u"action:e|revised"_s}},
        Case{"BreaksTabsAndStrayText",
             u"<Paragraph Type=\"Action\">stray<Text>Hello<br/>World<Tab/>again  <LineBreak/> </Text>"
             u"<Paragraph Type=\"Action\"><Text>nested</Text></Paragraph></Paragraph>"_s,
             {u"action:Hello World again"_s}},
        Case{"DualDialogue",
             u"<DualDialogue>"_s + p(u"Character"_s, u"A"_s) + p(u"Dialogue"_s, u"a"_s) + p(u"Character"_s, u"B"_s)
                 + p(u"Dialogue"_s, u"b"_s) + p(u"Character"_s, u"C"_s) + u"</DualDialogue>"_s + p(u"Action"_s, u"x"_s),
             {u"character:A|left"_s, u"dialogue:a|left"_s, u"character:B|right"_s, u"dialogue:b|right"_s,
              u"character:C|right"_s, u"action:x"_s}},
        Case{"EmptyParagraphs",
             p(u"General"_s, {}) + p(u"Action"_s, u"  "_s)
                 + u"<Paragraph Type=\"Action\"><Text></Text><Note>look <br/>here</Note></Paragraph>"_s,
             {u"general:"_s, u"note:look here"_s}},
        Case{"Ellipsis", p(u"Action"_s, u"Wait…"_s), {u"action:Wait..."_s}},
        Case{"CdataIsNotCollected",
             u"<Paragraph Type=\"Action\"><Text>a<![CDATA[b]]>c</Text></Paragraph>"_s,
             {u"action:ac"_s}},
        Case{"Entities",
             p(u"Action"_s, u"Tom &amp; Jerry&apos;s &lt;b&gt; &#x263A;"_s),
             {u"action:Tom & Jerry's <b> ☺"_s}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FDXReader, StampsTheModel)
{
    const QuirewellDocumentModel model = read(finalDraft(p(u"Action"_s, u"Bob waits."_s)));

    EXPECT_EQ(model.app, u"quirewell"_s);
    // 11:00 at an offset of one hour, written in UTC.
    EXPECT_EQ(model.updatedAt, u"2025-03-04T10:00:00Z"_s);
    EXPECT_EQ(model.stats.words, 2);
    // Element ids count from 1, and the note tests below refer to elements by these numbers.
    EXPECT_EQ(model.elements[0].id(), 1);
}

struct Refusal {
    const char* name;
    QByteArray bytes;
    // Separates input that is not acceptable XML from well-formed XML that is not a script.
    FormatError::Kind kind;
};

void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

class FDXRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(FDXRefusalTest, Refuses)
{
    // Called directly because read() would report the expected refusal as a test failure.
    const auto model = NativeFDXParser::parse(GetParam().bytes, {}, now);

    // Stops the test here when the input was accepted, since the lines below read an error that
    // exists only after a refusal.
    ASSERT_FALSE(model.has_value());
    EXPECT_EQ(model.error().kind, GetParam().kind);
    EXPECT_FALSE(model.error().message().isEmpty());
}

// Nests `depth` elements inside the root, so the deepest one sits at level `depth` + 1. With
// maxDepth the total is one over the cap and is refused; with maxDepth - 1 it meets the cap
// exactly and reads.
QByteArray deeplyNested(int depth)
{
    return QByteArray("<FinalDraft>") + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
        + QByteArray("</FinalDraft>");
}

// Only the HTML page counts as CorruptFile, since it parses as XML but has no FinalDraft element.
// The rest are NotWellFormed, including the file that is merely nested too deep. The nbsp entity
// is refused because XML does not predefine it and the file does not declare it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXRefusalTest,
    testing::Values(Refusal{"OtherXml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>",
                            FormatError::Kind::CorruptFile},
                    Refusal{"NotXml", "Title: A Fountain file", FormatError::Kind::NotWellFormed},
                    Refusal{"Unclosed", "<FinalDraft><Content>", FormatError::Kind::NotWellFormed},
                    Refusal{"UndeclaredEntity", "<FinalDraft>&nbsp;</FinalDraft>", FormatError::Kind::NotWellFormed},
                    Refusal{"TooDeep", deeplyNested(NativeFDXParser::maxDepth), FormatError::Kind::NotWellFormed},
                    Refusal{"Empty", "", FormatError::Kind::NotWellFormed}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(FDXReader, FinalDraftAnywhereIsEnough)
{
    // The element sits two levels down and has no Content, yet the result is the same single empty
    // scene that an empty Content gives.
    const auto model = NativeFDXParser::parse("<wrapper><x><FinalDraft/></x></wrapper>", {}, now);

    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(describe(model->elements), QStringList{u"scene:"_s});
}

TEST(FDXReader, NestingJustUnderTheCapReads)
{
    EXPECT_TRUE(NativeFDXParser::parse(deeplyNested(NativeFDXParser::maxDepth - 1), {}, now).has_value());
}

// An external entity is never fetched: its text does not reach the script.
TEST(FDXReader, ResolvesNoExternalEntity)
{
    QTemporaryDir dir;
    // The file really exists and is readable, so a parser that did fetch the entity would produce
    // "aSECRETb" and fail the comparison. With a missing file the test would pass for the wrong
    // reason.
    QFile secret(dir.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    // Closing flushes the text to disk before the parser runs.
    secret.close();
    const QByteArray bytes = "<?xml version=\"1.0\"?><!DOCTYPE FinalDraft [<!ENTITY x SYSTEM \"file://"
        + secret.fileName().toUtf8()
        + "\">]><FinalDraft><Content><Paragraph Type=\"Action\"><Text>a&x;b</Text>"
          "</Paragraph></Content></FinalDraft>";

    const auto model = NativeFDXParser::parse(bytes, {}, now);

    ASSERT_TRUE(model.has_value());
    // The declared but unfetched entity leaves nothing behind and does not fail the parse, unlike
    // the undeclared one among the refusals.
    EXPECT_EQ(describe(model->elements), QStringList{u"action:ab"_s});
}

TEST(FDXReader, InternalEntityExpansionIsBounded)
{
    QByteArray bytes = "<!DOCTYPE FinalDraft [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Each entity holds ten references to the one before it: b is ten times a, c is ten times b,
    // and so on. After the nine steps from b to j, the single reference to j stands for
    // 1,000,000,000 copies of a's text, from a document of only a few hundred bytes.
    for (char level = 'b'; level <= 'j'; ++level)
        bytes += "<!ENTITY " + QByteArray(1, level) + " \""
            + QByteArray("&" + QByteArray(1, char(level - 1)) + ";").repeated(10) + "\">";
    bytes += "]><FinalDraft><Content><Paragraph Type=\"Action\"><Text>&j;</Text></Paragraph></Content></FinalDraft>";

    const auto model = NativeFDXParser::parse(bytes, {}, now);

    // Checks only that the file is refused; the kind of error is left open.
    EXPECT_FALSE(model.has_value());
}

TEST(FDXReader, TitlePage)
{
    const auto title = [](const QString& type, const QString& text) {
        return u"<Paragraph Type=\"%1\"><Text>%2</Text></Paragraph>"_s.arg(type, text);
    };
    // One paragraph for each rule: a repeated type, placeholder text, a line break, a date inside
    // a general paragraph, a second date source, a blank value and a paragraph without a Type.
    const QString page = u"<TitlePage><Content>"_s + title(u"Title"_s, u"First"_s) + title(u"Title"_s, u"Second"_s)
        + title(u"Author"_s, u"Name of First Writer"_s) + title(u"Contact"_s, u"12 Main St<br/>555-0100"_s)
        + title(u"General"_s, u"Draft Date: 3/4/2025"_s) + title(u"Revised"_s, u"5/6/2025"_s)
        + title(u"Credit"_s, u"  "_s) + u"<Paragraph><Text>stray</Text></Paragraph></Content></TitlePage>"_s;

    const QuirewellDocumentModel model = read(finalDraft({}, page));

    const QMap<QString, QString> fields = model.titlePageFields();
    // Paragraphs of one type add up, one line each.
    EXPECT_EQ(model.meta.title, u"First\nSecond"_s);
    EXPECT_EQ(fields.value(u"title"_s), u"First\nSecond"_s);
    // "Name of First Writer" is recognised as placeholder text, so it does not count as an author.
    EXPECT_FALSE(model.meta.author.has_value());
    EXPECT_EQ(fields.value(u"authors"_s), u""_s);
    // A break inside a title page paragraph becomes a new line, whereas in the script body it
    // becomes a space. The paragraph without a Type is kept here and ends up under contact.
    EXPECT_EQ(fields.value(u"contact"_s), u"12 Main St\n555-0100\nstray"_s);
    // The "Draft Date:" label is cut from the general paragraph, and the Revised paragraph then
    // adds its own line to the same field.
    EXPECT_EQ(fields.value(u"draftDate"_s), u"3/4/2025\n5/6/2025"_s);
    // A blank credit gives way to the default wording.
    EXPECT_EQ(fields.value(u"credit"_s), u"Written by"_s);
}

TEST(FDXReader, DraftDateFromAGeneralParagraphOnlyWhenNoneYet)
{
    // A date is already present when the general paragraph is reached, so that paragraph does not
    // add a second line. This differs from Revised in the test above, which does add one.
    const QString page = u"<TitlePage><Content><Paragraph Type=\"Draft Date\"><Text>1/1/2024</Text></Paragraph>"
                         u"<Paragraph Type=\"General\"><Text>Draft Date: 3/4/2025</Text></Paragraph>"
                         u"</Content></TitlePage>"_s;

    EXPECT_EQ(read(finalDraft({}, page)).titlePageFields().value(u"draftDate"_s), u"1/1/2024"_s);
}

TEST(FDXReader, TitleFromTheFileName)
{
    // With no title page, the title comes from the path: folder and extension go, hyphens and
    // underscores turn into spaces, and each word gets a capital.
    EXPECT_EQ(read(finalDraft({}), u"/a/the-big_sleep.fdx"_s).meta.title, u"The Big Sleep"_s);
    EXPECT_EQ(read(finalDraft({}), {}).meta.title, u"Untitled Screenplay"_s);
    EXPECT_EQ(NativeFDXParser::titleFromFilename(u"my_script-final cut.fdx"_s), u"My Script Final Cut"_s);
}

// Unlike p(), this puts the space before the attributes itself, so callers pass them without one.
QString scriptNote(const QString& attributes, const QString& body = {})
{
    return u"<ScriptNote %1>%2</ScriptNote>"_s.arg(attributes, body);
}

struct RangeCase {
    const char* name;
    // The whole attribute, not just its value, so that a case can leave it out altogether.
    QString range;
    QString note; // "elementId offset+length title"
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXNoteRangeTest : public testing::TestWithParam<RangeCase> {};

// Two paragraphs "Hello world" and "Bye" (whole text 16 units); a note without a usable range stands
// where it is written, after both.
TEST_P(FDXNoteRangeTest, AnchorsNotes)
{
    const QString notes =
        u"<ScriptNotes>"_s + scriptNote(u"Id=\"n\" Name=\"t\" %1"_s.arg(GetParam().range)) + u"</ScriptNotes>"_s;

    const QuirewellDocumentModel model =
        read(finalDraft(p(u"Action"_s, u"Hello world"_s) + p(u"Action"_s, u"Bye"_s), notes));

    EXPECT_EQ(FormatsTest::describeNotes(model.notes), QStringList{GetParam().note});
}

// The first paragraph covers units 0 to 11 and one separator follows, so the second starts at 12:
// "12,15" is all of "Bye", or "2 0+3". The end is exclusive. An end before the start gives length
// 0, a negative start is raised to 0, and empty pieces between commas are skipped. A single
// number, text or a value too large for an integer makes the range unusable, and the note goes to
// the end of "Bye", "2 3+0".
INSTANTIATE_TEST_SUITE_P(Cases, FDXNoteRangeTest,
                         testing::Values(RangeCase{"Plain", u"Range=\"6,11\""_s, u"1 6+5 t"_s},
                                         RangeCase{"SecondElement", u"Range=\"12,15\""_s, u"2 0+3 t"_s},
                                         RangeCase{"EndBeforeStart", u"Range=\"5,2\""_s, u"1 5+0 t"_s},
                                         RangeCase{"NegativeStart", u"Range=\"-3,4\""_s, u"1 0+4 t"_s},
                                         RangeCase{"EmptyPiece", u"Range=\"5,,9\""_s, u"1 5+4 t"_s},
                                         RangeCase{"OnePiece", u"Range=\"7\""_s, u"2 3+0 t"_s},
                                         RangeCase{"NotNumbers", u"Range=\"a,b\""_s, u"2 3+0 t"_s},
                                         RangeCase{"Overflow", u"Range=\"0,99999999999999999999\""_s, u"2 3+0 t"_s},
                                         RangeCase{"NoRange", {}, u"2 3+0 t"_s}),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// Ranges count the paragraph texts as the file holds them; collapsed white space, spelled-out ellipses
// and dropped paragraphs do not move a note off its words.
TEST(FDXReader, NoteRangesFollowTextChanges)
{
    // File text: "  Wait…  now " (13) + 1, "" (0) + 1, "Go  on" (6) + 1.
    const QString content = p(u"Action"_s, u"  Wait…  now "_s) + p(u"Action"_s, {}) + p(u"Action"_s, u"Go  on"_s);
    // The paragraphs start at 0, 14 and 15 in the file text. So "9,12" is "now" in the first,
    // "19,21" is "on" at offset 4 of the third, "14,14" points into the empty second one, and
    // "2,7" is "Wait" with its one-unit ellipsis.
    const QString notes = u"<ScriptNotes>"_s + scriptNote(u"Id=\"a\" Name=\"now\" Range=\"9,12\""_s)
        + scriptNote(u"Id=\"b\" Name=\"on\" Range=\"19,21\""_s)
        + scriptNote(u"Id=\"c\" Name=\"dropped\" Range=\"14,14\""_s)
        + scriptNote(u"Id=\"d\" Name=\"wait\" Range=\"2,7\""_s) + u"</ScriptNotes>"_s;

    const QuirewellDocumentModel model = read(finalDraft(content, notes));

    EXPECT_EQ(describe(model.elements), (QStringList{u"action:Wait... now"_s, u"action:Go on"_s}));
    // In the text as read, "now" moves from 9 to 8: two leading spaces and one inner space are
    // gone, and the ellipsis has grown by two. "on" moves from 4 to 3. The note on the dropped
    // paragraph goes to the start of the next kept one, which is element 2 because dropped
    // paragraphs use up no id. The note on "Wait…" grows from 5 units to 7.
    EXPECT_EQ(FormatsTest::describeNotes(model.notes),
              (QStringList{u"1 8+3 now"_s, u"2 3+2 on"_s, u"2 0+0 dropped"_s, u"1 0+7 wait"_s}));
}

TEST(FDXReader, NoteInsideContentStandsWhereItIsWritten)
{
    const QString content = p(u"Action"_s, u"Hello"_s)
        + u"<Paragraph Type=\"Action\"><Text>Wait… now</Text><ScriptNote Name=\"here\"/></Paragraph>"_s;

    const QuirewellDocumentModel model = read(finalDraft(content));

    // Offset 11 is the end of "Wait... now" after the ellipsis is spelled out; the file text has
    // only 9 units.
    EXPECT_EQ(FormatsTest::describeNotes(model.notes), QStringList{u"2 11+0 here"_s});
}

TEST(FDXReader, NoteFields)
{
    // The first note stands outside any ScriptNotes block and the other two inside one. Between
    // them they cover both spellings of the id attribute, a missing id, and readable, unreadable
    // and absent dates.
    const QString notes = scriptNote(u"Name=\"Loose\" Color=\"#FFFF00000000\" DateTime=\"20240305T143000\""_s,
                                     u"<Paragraph><Text>a</Text></Paragraph><Paragraph><Text/></Paragraph>"
                                     u"<Paragraph><Text>  b  </Text></Paragraph>"_s)
        + u"<ScriptNotes>"_s
        + scriptNote(u"ID=\"x\" Name=\"Inside\" DateTime=\"yesterday\" DateModified=\"20240101T000000\" Type=\"T\""_s)
        + scriptNote(u"Id=\"y\" Name=\"Dated\" WriterName=\"W\""_s) + u"</ScriptNotes>"_s;

    const QuirewellDocumentModel model = read(finalDraft(p(u"Action"_s, u"a"_s), notes));

    // Must stop the test on a wrong count, because the lines below index the list.
    ASSERT_EQ(model.notes.size(), 3);
    const ScreenplayScriptNote& loose = model.notes[0];
    // Note paragraphs are trimmed and joined by new lines, and the empty one leaves no blank line.
    EXPECT_EQ(loose.body(), u"a\nb"_s);
    // For a note outside a ScriptNotes block, Name also serves as the writer.
    EXPECT_EQ(loose.writerName(), u"Loose"_s);
    // Four hex digits per channel are reduced to two, in lower case.
    EXPECT_EQ(loose.color(), u"#ff0000"_s);
    // The file gives no zone for 14:30, and it is read as one hour ahead of UTC.
    EXPECT_EQ(loose.createdAt(), u"2024-03-05T13:30:00Z"_s);
    // Without a DateModified, the creation time is used.
    EXPECT_EQ(loose.updatedAt(), u"2024-03-05T13:30:00Z"_s);
    // The note has no id of its own, so one is generated; 36 characters is the length of a UUID
    // without braces.
    EXPECT_EQ(loose.id().size(), 36);
    EXPECT_FALSE(loose.resolved());
    const ScreenplayScriptNote& inside = model.notes[1];
    EXPECT_EQ(inside.id(), u"x"_s);
    EXPECT_EQ(inside.writerName(), u""_s);
    // A date that cannot be read is kept as written.
    EXPECT_EQ(inside.createdAt(), u"yesterday"_s);
    // Midnight on 1 January moves back an hour into the previous year.
    EXPECT_EQ(inside.updatedAt(), u"2023-12-31T23:00:00Z"_s);
    EXPECT_EQ(inside.type(), u"T"_s);
    // The default when a note names no color.
    EXPECT_EQ(inside.color(), u"#eb627b"_s);
    EXPECT_EQ(model.notes[2].writerName(), u"W"_s);
    // With no DateTime, the note takes the time passed to the parser.
    EXPECT_EQ(model.notes[2].createdAt(), u"2025-03-04T10:00:00Z"_s);
}

} // namespace

// An encoding such as UTF-7 can carry half of a surrogate pair, which no XML file may hold: it reads as
// U+FFFD, as the writer writes it, so the script reads back the same after an export.
TEST(FDXReaderText, HalfASurrogatePairReadsAsReplacement)
{
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<FinalDraft DocumentType=\"Script\">"
                             "<Content><Paragraph Type=\"Action\"><Text>a+300-b+2D3eAA-</Text></Paragraph></Content>"
                             "</FinalDraft>";

    const QuirewellDocumentModel model = read(bytes);

    // Only the unpaired half is replaced. The complete pair after "b" comes through as one
    // character, so the repair must look at pairs and not at single units.
    EXPECT_EQ(describe(model.elements), QStringList{u"action:a\uFFFDb\U0001F600"_s});
}
