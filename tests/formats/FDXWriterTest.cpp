// The FDX writer: its fixed layout, escaping of what XML cannot hold, and reading its output back.
#include "FormatsTestSupport.h"

#include "formats/fdx/NativeFDXParser.h"
#include "formats/fdx/NativeFDXWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

using FormatsTest::describe;

namespace {

// A fixed offset of one hour east of UTC, in seconds, so local times in the output do not depend
// on the zone or daylight saving rules of the machine that runs the tests.
const QTimeZone plusOne(3600);
// Carries the same offset as plusOne. It goes both into the models made here and into the reader,
// so nothing in a comparison hangs on the real clock.
const QDateTime fdxWriterNow(QDate(2025, 3, 4), QTime(11, 0, 0), plusOne);

// An empty `dual` leaves the side unset, which is different from setting one: an element without a
// side is written outside a DualDialogue block.
ScreenplayElement element(qint64 id, const QString& type, const QString& text, const QString& dual = {})
{
    ScreenplayElement made(id, type, text);
    if (!dual.isEmpty())
        made.setDualDialogue(DualDialogueSideWord::fromText(dual));
    return made;
}

// The title page is a JSONValue and not an object, so that a case can also pass one of the wrong
// kind, such as a plain string.
QuirewellDocumentModel script(const QList<ScreenplayElement>& elements, const JSONValue& titlePage = JSONObject{})
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"T"_s, fdxWriterNow);
    model.titlePage = titlePage;
    model.elements = elements;
    return model;
}

// Decodes the bytes as UTF-8, so that a test can compare them with ordinary string literals.
QString written(const QuirewellDocumentModel& model)
{
    return QString::fromUtf8(NativeFDXWriter::data(model, plusOne));
}

// Body and writer name stay unset, so the export shows an empty WriterName and a single empty
// paragraph unless the test fills them in. The title comes from the id: "n1" gives "Title n1".
ScreenplayScriptNote note(qint64 elementId, qint64 offset, qint64 length, const QString& id)
{
    ScreenplayScriptNote made;
    made.setId(id);
    made.setElementId(elementId);
    made.setOffset(offset);
    made.setLength(length);
    made.setTitle(u"Title "_s + id);
    made.setCreatedAt(u"2024-03-05T13:30:00Z"_s);
    // Differs from the creation time by half a second. WholeLayout pins how each is written:
    // createdAt as 143000, which is 13:30 UTC moved into plusOne, and updatedAt as 133000.
    made.setUpdatedAt(u"2024-03-05T13:30:00.5Z"_s);
    return made;
}

// Compares the whole export as one string, so indentation, attribute order and the last line break
// are all pinned. Any change to the layout must be copied into the expected text.
TEST(FDXWriter, WholeLayout)
{
    ScreenplayElement scene = element(1, u"scene"_s, u"INT. HOUSE - DAY"_s);
    scene.setSceneNumber(u"4"_s);
    scene.setPageBreakBefore(true);
    ScreenplayElement action = element(2, u"action"_s, u"Tom & Jerry's <b>"_s);
    action.setRevised(true);
    // An explicit false must write no StartsNewPage attribute at all, while the scene above gets
    // "Yes".
    action.setPageBreakBefore(false);
    // The four elements with a side share one DualDialogue block, and the note element after them
    // closes it. On the title page, "Name of First Writer" and the styles object leave no trace in
    // the output. The contact is kept although its first line is "Address", because its second
    // line is real text.
    QuirewellDocumentModel model = script(
        {scene, action, element(3, u"character"_s, u"ANN"_s, u"left"_s), element(4, u"dialogue"_s, u"Hi."_s, u"left"_s),
         element(5, u"character"_s, u"BOB"_s, u"right"_s), element(6, u"note"_s, u"n"_s)},
        JSONObject{{u"title"_s, u"Big"_s},
                   {u"contact"_s, u"Address\n555-0100"_s},
                   {u"authors"_s, u"Name of First Writer"_s},
                   {u"styles"_s, JSONObject{}}});
    ScreenplayScriptNote first = note(2, 0, 3, u"n1"_s);
    // Each line of the body becomes a paragraph, and the blank line in the middle keeps an empty
    // one, so three are expected.
    first.setBody(u"a\n\nb"_s);
    model.notes = {first};

    // The range counts characters from the start of the script, with one more for the break after
    // each element. The scene heading has 16 characters, so the action starts at 17, and a note at
    // offset 0 with length 3 gives "17,20".
    EXPECT_EQ(written(model), uR"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<FinalDraft DocumentType="Script" Template="No" Version="6">
  <Content>
    <Paragraph Type="Scene Heading" Number="4" StartsNewPage="Yes">
      <Text>INT. HOUSE - DAY</Text>
    </Paragraph>
    <Paragraph Type="Action">
      <Text RevisionID="1">Tom &amp; Jerry&apos;s &lt;b&gt;</Text>
    </Paragraph>
    <Paragraph Type="General">
      <DualDialogue>
        <Paragraph Type="Character">
          <Text>ANN</Text>
        </Paragraph>
        <Paragraph Type="Dialogue">
          <Text>Hi.</Text>
        </Paragraph>
        <Paragraph Type="Character">
          <Text>BOB</Text>
        </Paragraph>
      </DualDialogue>
    </Paragraph>
    <Paragraph Type="Note">
      <Text>n</Text>
    </Paragraph>
  </Content>
  <TitlePage>
    <Content>
      <Paragraph Type="Title"><Text>Big</Text></Paragraph>
      <Paragraph Type="Contact"><Text>Address
555-0100</Text></Paragraph>
    </Content>
  </TitlePage>
  <ScriptNotes>
    <ScriptNote Color="#EBEB62627B7B" DateModified="20240305T133000" DateTime="20240305T143000" Id="n1" Name="Title n1" Range="17,20" Type="" WriterName="">
      <Paragraph Type="Action"><Text>a</Text></Paragraph>
      <Paragraph Type="Action"><Text></Text></Paragraph>
      <Paragraph Type="Action"><Text>b</Text></Paragraph>
    </ScriptNote>
  </ScriptNotes>
</FinalDraft>
)"_s);
}

// One export and what to look for in it. Either string may be left empty, and its check is then
// skipped.
struct LayoutCase {
    const char* name;
    QuirewellDocumentModel model;
    QString contains;
    QString lacks;
};

// GoogleTest finds this overload through the namespace of LayoutCase, so the two must stay in the
// same one. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(FDXLayoutTest, Writes)
{
    const QString text = written(GetParam().model);

    if (!GetParam().contains.isEmpty()) {
        EXPECT_TRUE(text.contains(GetParam().contains)) << text.toStdString();
    }
    // The guard is needed: every string contains the empty string, so an empty `lacks` would fail
    // each case that leaves it out.
    if (!GetParam().lacks.isEmpty()) {
        EXPECT_FALSE(text.contains(GetParam().lacks)) << text.toStdString();
    }
}

// Takes the model by value and hands it back, so a case in the list below can be built in a single
// expression.
QuirewellDocumentModel withNotes(QuirewellDocumentModel model, const QList<ScreenplayScriptNote>& notes)
{
    model.notes = notes;
    return model;
}

// An empty title still writes the TitlePage frame, while a title page with only styles writes
// none. In NoteOrderEnd, "abc" and the break after it take 4 places, so the note at offset 1 of
// "de" gets 5,6. The note on element 9, which is not in the script, gets the end of the script, 4
// + 2 = 6, with no length. The last argument turns the case name into the test name, so names must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXLayoutTest,
    testing::Values(
        LayoutCase{"NoElements", script({}), u"  <Content>\n  </Content>\n"_s, {}},
        LayoutCase{"TitlePageNotAnObject", script({}, u"x"_s), {}, u"TitlePage"_s},
        LayoutCase{"TitlePageWithoutText", script({}, JSONObject{{u"styles"_s, JSONObject{}}}), {}, u"TitlePage"_s},
        LayoutCase{"EmptyFields",
                   script({}, JSONObject{{u"title"_s, u""_s}}),
                   u"  <TitlePage>\n    <Content>\n    </Content>\n  </TitlePage>\n"_s,
                   {}},
        LayoutCase{"AddressPlaceholder",
                   script({}, JSONObject{{u"contact"_s, u"Address\r\nPhone Number"_s}}),
                   {},
                   u"Type=\"Contact\""_s},
        LayoutCase{"NoNotes", script({element(1, u"action"_s, u"a"_s)}), {}, u"ScriptNotes"_s},
        LayoutCase{"LoneSide",
                   script({element(1, u"dialogue"_s, u"a"_s, u"right"_s)}),
                   u"    <Paragraph Type=\"General\">\n      <DualDialogue>\n        <Paragraph Type=\"Dialogue\">\n"
                   u"          <Text>a</Text>\n        </Paragraph>\n      </DualDialogue>\n    </Paragraph>\n"_s,
                   {}},
        // A comment and a sequence keep a type of their own, which reads back as theirs.
        LayoutCase{"SequenceKeepsItsType",
                   script({element(1, u"sequence"_s, u"s"_s)}),
                   u"<Paragraph Type=\"Sequence\">"_s,
                   {}},
        LayoutCase{"NumberOnAction",
                   script({[] {
                       // element() has no argument for a scene number, so a lambda sets it here.
                       // The number is written on any paragraph that has one, not just on scene
                       // headings.
                       ScreenplayElement e(1, u"action"_s, u"a"_s);
                       e.setSceneNumber(u"7"_s);
                       return e;
                   }()}),
                   u"<Paragraph Type=\"Action\" Number=\"7\">"_s,
                   {}},
        LayoutCase{"EmptyBody",
                   withNotes(script({element(1, u"action"_s, u"a"_s)}), {note(1, 0, 0, u"x"_s)}),
                   u">\n      <Paragraph Type=\"Action\"><Text></Text></Paragraph>\n    </ScriptNote>"_s,
                   {}},
        // Notes in order of place; equal places keep the model's order; a note on a deleted element last.
        LayoutCase{"NoteOrder",
                   withNotes(script({element(1, u"action"_s, u"abc"_s), element(2, u"action"_s, u"de"_s)}),
                             {note(9, 0, 0, u"gone"_s), note(2, 1, 1, u"b"_s), note(1, 0, 1, u"a1"_s),
                              note(1, 0, 2, u"a2"_s)}),
                   u"Id=\"a1\" Name=\"Title a1\" Range=\"0,1\""_s,
                   {}},
        LayoutCase{
            "NoteOrderEnd",
            withNotes(script({element(1, u"action"_s, u"abc"_s), element(2, u"action"_s, u"de"_s)}),
                      {note(9, 0, 0, u"gone"_s), note(2, 1, 1, u"b"_s)}),
            u"Range=\"5,6\" Type=\"\" WriterName=\"\">\n      <Paragraph Type=\"Action\"><Text></Text></Paragraph>\n"
            u"    </ScriptNote>\n    <ScriptNote Color=\"#EBEB62627B7B\" DateModified=\"20240305T133000\" "
            u"DateTime=\"20240305T143000\" Id=\"gone\" Name=\"Title gone\" Range=\"6,6\""_s,
            {}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Adjacent dual-dialogue blocks stay apart, so the reader gives every element its side again.
TEST(FDXWriter, AdjacentDualBlocks)
{
    // The three blocks are A with B, C with its line, and D with E. C follows a right side, which
    // shows a break, but D follows another left side, so the writer has to see that a new left
    // character starts a new block. The file holds no side on a paragraph, so the reader can only
    // work it out from these blocks.
    const QList<ScreenplayElement> elements{
        element(1, u"character"_s, u"A"_s, u"left"_s), element(2, u"character"_s, u"B"_s, u"right"_s),
        element(3, u"character"_s, u"C"_s, u"left"_s), element(4, u"dialogue"_s, u"c"_s, u"left"_s),
        element(5, u"character"_s, u"D"_s, u"left"_s), element(6, u"character"_s, u"E"_s, u"right"_s)};

    const QByteArray bytes = NativeFDXWriter::data(script(elements), plusOne);

    EXPECT_EQ(QString::fromUtf8(bytes).count(u"<DualDialogue>"_s), 3);
    const auto read = NativeFDXParser::parse(bytes, {}, fdxWriterNow);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(describe(read->elements), describe(elements));
}

TEST(FDXWriter, NotesAtOnePlaceKeepModelOrder)
{
    QuirewellDocumentModel model = script({element(1, u"action"_s, u"abc"_s)});
    // Same start but different lengths: the length must not decide the order.
    model.notes = {note(1, 0, 1, u"first"_s), note(1, 0, 2, u"second"_s)};

    const QString text = written(model);

    EXPECT_LT(text.indexOf(u"Id=\"first\""_s), text.indexOf(u"Id=\"second\""_s));
}

// Characters that XML 1.0 forbids are replaced one for one, a carriage return survives as a reference,
// and line breaks and tabs in attribute values are references so that a parser keeps them.
TEST(FDXWriter, WritesOnlyWhatXmlHolds)
{
    // The surrogate is added as a QChar because a string literal cannot name one. The "f" after it
    // keeps it unpaired, while the emoji is a proper pair and must come through whole.
    const QString text = u"a\u0001b\u000Bc\rd\uFFFEe"_s + QChar(0xD800) + u"f\U0001F600"_s;
    ScreenplayElement scene = element(1, u"scene"_s, text);
    scene.setSceneNumber(u"1\u0002"_s);
    // The literal knows its own length, so the null character is part of the title and does not
    // end it.
    QuirewellDocumentModel model = script({scene}, JSONObject{{u"title"_s, u"T\u0000"_s}});
    ScreenplayScriptNote attached = note(1, 2, 3, u"x\ny\tz\u001F"_s);
    attached.setWriterName(u"\r"_s);
    model.notes = {attached};

    const QString out = written(model);

    // The vertical tab comes out as a line break and not as U+FFFD. It is still one character for
    // one, so offsets into the text keep their meaning.
    EXPECT_TRUE(out.contains(u"<Text>a\uFFFDb\nc&#13;d\uFFFDe\uFFFDf\U0001F600</Text>"_s));
    EXPECT_TRUE(out.contains(u"Number=\"1\uFFFD\""_s));
    EXPECT_TRUE(out.contains(u"<Text>T\uFFFD</Text>"_s));
    EXPECT_TRUE(out.contains(u"Id=\"x&#10;y&#9;z\uFFFD\""_s));
    EXPECT_TRUE(out.contains(u"WriterName=\"&#13;\""_s));
    const auto again = NativeFDXParser::parse(NativeFDXWriter::data(model, plusOne), {}, fdxWriterNow);
    ASSERT_TRUE(again.has_value()) << again.error().describe().toStdString();
    ASSERT_EQ(again->notes.size(), 1);
    // The line break and the tab come back as they were, since a parser would turn raw ones in an
    // attribute into spaces. U+001F is lost for good and stays U+FFFD.
    EXPECT_EQ(again->notes[0].id(), u"x\ny\tz\uFFFD"_s);
    // A raw carriage return would be read as a line feed, as XML parsers normalise line ends.
    EXPECT_EQ(again->notes[0].writerName(), u"\r"_s);
    EXPECT_EQ(again->notes[0].offset(), 2);
    EXPECT_EQ(again->notes[0].length(), 3);
}

// Gives an empty string when the tool accepts the file, and otherwise the reason. A missing tool
// is also a reason, so the test then fails with that message and is not passed over in silence.
QString xmllint(const QByteArray& bytes)
{
    const QString tool = QStandardPaths::findExecutable(u"xmllint"_s);
    if (tool.isEmpty())
        return u"xmllint is not installed (scripts/install-deps installs it)"_s;
    QTemporaryDir dir;
    QFile file(dir.filePath(u"export.fdx"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return u"could not write the export"_s;
    // Closing flushes the buffer, so the other process finds the whole file on disk.
    file.close();
    QProcess process;
    process.start(tool, {u"--noout"_s, u"--nonet"_s, file.fileName()});
    process.waitForFinished();
    // The exit code means nothing after a crash, so the exit status is looked at first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return {};
}

TEST(FDXWriter, ExportPassesXmllint)
{
    const auto model = NativeFDXParser::parse(FormatsTest::fixture(u"script.fdx"_s), {}, fdxWriterNow);
    ASSERT_TRUE(model.has_value());
    QuirewellDocumentModel hostile = *model;
    // Forbidden control characters and noncharacters, a line end that XML allows, and a low
    // surrogate with no partner, all in one element's text.
    hostile.elements.append(
        element(99, u"action"_s, u"\u0001\u0008\u000B\u000C\u001F\uFFFE\uFFFF\r\n"_s + QChar(0xDFFF)));
    // The title goes into an attribute, so the quotation mark matters here as well as the angle
    // bracket and the ampersand. The fixture has notes, as RoundTrip checks, so first() has one to
    // return.
    hostile.notes.first().setTitle(u"<\"'&>\u0000"_s);

    // Comparing with an empty string, and not just testing for one, puts the tool's own message
    // into the failure.
    EXPECT_EQ(xmllint(NativeFDXWriter::data(hostile, plusOne)), QString());
}

// Read, write, read: the same script.
TEST(FDXWriter, RoundTrip)
{
    // Both reads get the same path and time, so a difference in the metadata can only come from
    // the written bytes.
    const auto first = NativeFDXParser::parse(FormatsTest::fixture(u"script.fdx"_s), u"/a/script.fdx"_s, fdxWriterNow);
    ASSERT_TRUE(first.has_value());

    // Each entry is the element id, offset+length and title. Pinning them first makes sure that
    // the later comparison of notes is not one of two empty lists.
    EXPECT_EQ(FormatsTest::describeNotes(first->notes), (QStringList{u"2 22+6 Kettle"_s, u"6 0+3 Who?"_s}));
    const QByteArray bytes = NativeFDXWriter::data(*first, plusOne);
    const auto second = NativeFDXParser::parse(bytes, u"/a/script.fdx"_s, fdxWriterNow);

    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(describe(second->elements), describe(first->elements));
    // The line before gives a readable difference when it fails; this one compares whole elements.
    EXPECT_EQ(second->elements, first->elements);
    EXPECT_EQ(second->titlePage, first->titlePage);
    EXPECT_EQ(second->meta, first->meta);
    EXPECT_EQ(FormatsTest::describeNotes(second->notes), FormatsTest::describeNotes(first->notes));
    EXPECT_EQ(second->notes, first->notes);
    // Writing what was read back must give the same bytes, so repeated saving does not make the
    // file drift.
    EXPECT_EQ(NativeFDXWriter::data(*second, plusOne), bytes);
}

// Every type has a paragraph type of its own in FDX and reads back as itself; a type this program does
// not know is written as action.
TEST(FDXWriter, EveryElementTypeReadsBackAsItself)
{
    struct Case {
        QString type;
        QString fdxType;
    };
    // The last two rows are names the program does not know. "Scene" is one of them because names
    // are matched with their case.
    const Case cases[] = {
        {u"scene"_s, u"Scene Heading"_s},
        {u"action"_s, u"Action"_s},
        {u"character"_s, u"Character"_s},
        {u"parenthetical"_s, u"Parenthetical"_s},
        {u"dialogue"_s, u"Dialogue"_s},
        {u"transition"_s, u"Transition"_s},
        {u"shot"_s, u"Shot"_s},
        {u"general"_s, u"General"_s},
        {u"centered"_s, u"Centered"_s},
        {u"lyrics"_s, u"Lyrics"_s},
        {u"cast-list"_s, u"Cast List"_s},
        {u"new-act"_s, u"New Act"_s},
        {u"end-of-act"_s, u"End of Act"_s},
        {u"summary"_s, u"Summary"_s},
        {u"outline-1"_s, u"Outline 1"_s},
        {u"outline-2"_s, u"Outline 2"_s},
        {u"outline-3"_s, u"Outline 3"_s},
        {u"note"_s, u"Note"_s},
        {u"sequence"_s, u"Sequence"_s},
        {u"flashback"_s, u"Action"_s},
        {u"Scene"_s, u"Action"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const QuirewellDocumentModel model = script({element(1, c.type, u"ACT ONE"_s)});

        const QString text = written(model);
        const auto read = NativeFDXParser::parse(text.toUtf8(), {}, fdxWriterNow);

        // The closing quotation mark is part of the search, so a longer type that merely starts
        // the same way does not count.
        EXPECT_TRUE(text.contains(u"<Paragraph Type=\""_s + c.fdxType + u'"')) << text.toStdString();
        ASSERT_TRUE(read.has_value());
        // An unknown name cannot come back, since the file only holds "Action" for it.
        const QString readBack = elementTypeFromName(c.type) == ElementType::Other ? u"action"_s : c.type;
        EXPECT_EQ(describe(read->elements), QStringList{readBack + u":ACT ONE"_s});
    }
}

// A model with the texts the reader keeps as they are reads back the same, notes included.
TEST(FDXWriter, ModelRoundTrip)
{
    ScreenplayElement scene = element(4, u"scene"_s, u"INT. HOUSE - DAY"_s);
    scene.setSceneNumber(u"12A"_s);
    ScreenplayElement revised = element(9, u"action"_s, u"Rain."_s);
    revised.setRevised(true);
    revised.setPageBreakBefore(true);
    // The ids are out of order on purpose of the check below: the file does not carry them, and
    // the reader numbers the elements from 1 in script order. The general element has no text and
    // must still survive.
    QuirewellDocumentModel model =
        script({scene, revised, element(2, u"character"_s, u"ANN"_s, u"left"_s),
                element(3, u"dialogue"_s, u"Hi."_s, u"left"_s), element(7, u"character"_s, u"BOB"_s, u"right"_s),
                element(8, u"parenthetical"_s, u"(beat)"_s, u"right"_s), element(1, u"general"_s, {}),
                element(5, u"transition"_s, u"CUT TO:"_s)},
               JSONObject{{u"title"_s, u"Big"_s}, {u"authors"_s, u"Ann"_s}});
    model.notes = {note(7, 1, 2, u"on bob"_s), note(4, 0, 3, u"on scene"_s)};

    const auto read = NativeFDXParser::parse(NativeFDXWriter::data(model, plusOne), {}, fdxWriterNow);

    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(describe(read->elements), describe(model.elements));
    // The notes return in order of place, not in model order. The scene had id 4 and is now 1; Bob
    // had id 7, stands fifth in the list and is now 5. Offsets and lengths are unchanged.
    EXPECT_EQ(FormatsTest::describeNotes(read->notes),
              (QStringList{u"1 0+3 Title on scene"_s, u"5 1+2 Title on bob"_s}));
    // The file says 14:30 with no zone, and the reader gives 13:30 UTC again.
    EXPECT_EQ(read->notes[0].createdAt(), u"2024-03-05T13:30:00Z"_s);
    EXPECT_EQ(read->titlePageFields().value(u"authors"_s), u"Ann"_s);
    // The model was given this name only on its title page, so the reader fills the author in the
    // metadata from there.
    EXPECT_EQ(read->meta.author, u"Ann"_s);
}

} // namespace
