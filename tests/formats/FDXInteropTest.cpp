// FDX as other programs write it: dual dialogue nested in a paragraph, text styles, capitals drawn by the
// element settings, laid-out title pages, scene summaries and act breaks; and what this project writes
// of the same script reads back unchanged.
#include "FormatsTestSupport.h"

#include "formats/fdx/NativeFDXParser.h"
#include "formats/fdx/NativeFDXWriter.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"

#include <QTimeZone>

// A namespace of its own: the test sources compile in batches beside the other FDX tests.
namespace FDXInteropTest {

using FormatsTest::describe;

// Parser and writer get this fixed zone, one hour (3600 seconds) ahead of UTC, and this fixed
// time, so no result depends on the clock or the zone of the machine that runs the tests.
const QTimeZone zone(3600);
const QDateTime now(QDate(2025, 3, 4), QTime(11, 0, 0), zone);

QByteArray finalDraft(const QString& content, const QString& rest = {})
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FinalDraft DocumentType=\"Script\" Version=\"5\">"
            u"<Content>"_s
            + content + u"</Content>"_s + rest + u"</FinalDraft>"_s)
        .toUtf8();
}

QuirewellDocumentModel read(const QByteArray& bytes)
{
    // A failed parse is recorded with its reason and gives an empty model, so the caller's
    // comparisons still run and fail on their own.
    auto model = NativeFDXParser::parse(bytes, u"/a/Test3.fdx"_s, now);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().describe().toStdString());
    return model.value_or(QuirewellDocumentModel());
}

// The attributes follow the closing quote of the type directly, so a caller must begin them with a
// space. The text goes in as markup: a caller can put a tag such as a line break in it, and has to
// write an ampersand as an entity.
QString p(const QString& type, const QString& text, const QString& attributes = {})
{
    return u"<Paragraph Type=\"%1\"%2><Text>%3</Text></Paragraph>"_s.arg(type, attributes, text);
}

// A speech of two sides in a dual-dialogue block.
QString duet(const QString& frameAttributes)
{
    // The attributes belong to the paragraph around the block, and again begin with a space; empty
    // ones give a paragraph without a type. Nothing in the markup names a side: the first speech
    // is the left one and the second the right one by their order alone.
    return u"<Paragraph%1><DualDialogue>"_s.arg(frameAttributes) + p(u"Character"_s, u"ANN"_s)
        + p(u"Dialogue"_s, u"Left."_s) + p(u"Character"_s, u"BOB"_s) + p(u"Dialogue"_s, u"Right."_s)
        + u"</DualDialogue></Paragraph>"_s;
}

// What duet() must read as. The describing form is type and text, then further marks after bars,
// here the side.
const QStringList duetElements{u"character:ANN|left"_s, u"dialogue:Left.|left"_s, u"character:BOB|right"_s,
                               u"dialogue:Right.|right"_s};

// Tells how a program draws one type of element. The reader needs it because such a file may keep
// "Kirk" as typed and leave the capitals to the setting's style; with AllCaps there, the text
// itself must come back in capitals.
QString settings(const QString& type, const QString& style)
{
    return u"<ElementSettings Type=\"%1\"><FontSpec Font=\"Courier Final Draft\" Size=\"12\" Style=\"%2\"/>"
           u"<ParagraphSpec Alignment=\"Left\"/></ElementSettings>"_s.arg(type, style);
}

// One piece of FDX and the elements it must read as; the rest is placed after the content, as
// finalDraft() does.
struct ReadCase {
    const char* name;
    QString content;
    QString rest;
    QStringList elements;
};

// Googletest finds this function through the namespace of its argument and prints the name with a
// failed case, in place of the raw contents of the struct. It must therefore stay in the same
// namespace as the type.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXOtherProgramsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(FDXOtherProgramsTest, ReadsEveryParagraph)
{
    const QuirewellDocumentModel model = read(finalDraft(GetParam().content, GetParam().rest));

    // The whole list is compared, so a paragraph too many, such as one out of a scene summary,
    // fails as well as one that is lost.
    EXPECT_EQ(describe(model.elements), GetParam().elements);
}

// Underline always stands outermost in the text, whatever the order in the style: both
// "Underline+Bold" and "Bold+Underline" give _**x**_. Blanks at the edge of a styled run move
// outside its markers, so an italic " word " gives " *word* ", and a run of blanks alone gets no
// markers. Capitals can make a text longer: Straße becomes STRASSE. Centring turns only an action
// into another type. A frame's page break goes to the frame's own text if it has some, and
// otherwise to the first element of the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXOtherProgramsTest,
    testing::Values(
        ReadCase{"DualDialogueInAParagraphWithoutType",
                 p(u"Action"_s, u"a"_s) + duet({}) + p(u"Action"_s, u"b"_s),
                 {},
                 QStringList{u"action:a"_s} + duetElements + QStringList{u"action:b"_s}},
        ReadCase{"DualDialogueInAGeneralParagraph", duet(u" Type=\"General\""_s), {}, duetElements},
        ReadCase{"DualDialogueInContentAsBefore",
                 u"<DualDialogue>"_s + p(u"Character"_s, u"ANN"_s) + p(u"Character"_s, u"BOB"_s) + u"</DualDialogue>"_s,
                 {},
                 {u"character:ANN|left"_s, u"character:BOB|right"_s}},
        ReadCase{"TextAroundANestedBlockKept",
                 u"<Paragraph Type=\"Action\" StartsNewPage=\"Yes\"><Text>before</Text><DualDialogue>"_s
                     + p(u"Character"_s, u"ANN"_s) + u"</DualDialogue><Text>after</Text></Paragraph>"_s,
                 {},
                 {u"action:before|break"_s, u"character:ANN|left"_s, u"action:after"_s}},
        ReadCase{"PageBreakOfAnEmptyFrameGoesToTheBlock",
                 u"<Paragraph Type=\"General\" StartsNewPage=\"Yes\"><DualDialogue>"_s + p(u"Character"_s, u"ANN"_s)
                     + u"</DualDialogue></Paragraph>"_s,
                 {},
                 {u"character:ANN|left|break"_s}},
        ReadCase{"Styles",
                 u"<Paragraph Type=\"Action\"><Text>A </Text><Text Style=\"Bold\">bold</Text><Text>, </Text>"
                 u"<Text Style=\"Italic\">slanted</Text><Text> and </Text><Text Style=\"Underline\">lined</Text>"
                 u"<Text> word.</Text></Paragraph>"_s,
                 {},
                 {u"action:A **bold**, *slanted* and _lined_ word."_s}},
        ReadCase{"StylesCombined",
                 u"<Paragraph Type=\"Action\"><Text Style=\"Bold+Italic\">both</Text><Text> </Text>"
                 u"<Text Style=\"Underline+Bold\">under</Text><Text> </Text>"
                 u"<Text Style=\"Bold+Underline+Italic\">all</Text></Paragraph>"_s,
                 {},
                 {u"action:***both*** _**under**_ _***all***_"_s}},
        ReadCase{"SpaceAtAStyledRunsEdgeStaysOutside",
                 u"<Paragraph Type=\"Action\"><Text>A</Text><Text Style=\"Italic\"> word </Text><Text>here</Text>"
                 u"<Text Style=\"Bold\">  </Text></Paragraph>"_s,
                 {},
                 {u"action:A *word* here"_s}},
        ReadCase{"OtherStylesAreNoEmphasis",
                 p(u"Action"_s, u"plain"_s, {}).replace(u"<Text>"_s, u"<Text Style=\"Strikeout\">"_s),
                 {},
                 {u"action:plain"_s}},
        ReadCase{"CentredAction",
                 p(u"Action"_s, u"THE END"_s, u" Alignment=\"Center\""_s)
                     + p(u"Action"_s, u"left"_s, u" Alignment=\"Left\""_s)
                     + p(u"Dialogue"_s, u"Hi."_s, u" Alignment=\"Center\""_s),
                 {},
                 {u"centered:THE END"_s, u"action:left"_s, u"dialogue:Hi."_s}},
        ReadCase{"CapitalsFromElementSettings",
                 p(u"Scene Heading"_s, u"EXT. Mast farm - nIGHT"_s) + p(u"Action"_s, u"Kirk waits."_s)
                     + p(u"Character"_s, u"Kirk"_s) + p(u"Dialogue"_s, u"Straße."_s) + p(u"Transition"_s, u"cut to:"_s),
                 settings(u"Scene Heading"_s, u"Bold+AllCaps"_s) + settings(u"Action"_s, {})
                     + settings(u"Character"_s, u"AllCaps"_s) + settings(u"Transition"_s, u"AllCaps"_s),
                 {u"scene:EXT. MAST FARM - NIGHT"_s, u"action:Kirk waits."_s, u"character:KIRK"_s,
                  u"dialogue:Straße."_s, u"transition:CUT TO:"_s}},
        ReadCase{"CapitalsOfOneRun",
                 u"<Paragraph Type=\"Action\"><Text>We see </Text><Text Style=\"AllCaps\">Straße</Text>"
                 u"<Text Style=\"AllCaps+Bold\">sign</Text><Text>.</Text></Paragraph>"_s,
                 {},
                 {u"action:We see STRASSE**SIGN**."_s}},
        // One act break type marks both ends of an act.
        ReadCase{"ActBreak",
                 p(u"Act Break"_s, u"End of act one"_s) + p(u"Act Break"_s, u"ACT TWO"_s)
                     + p(u"New Act"_s, u"ACT THREE"_s),
                 settings(u"Act Break"_s, u"AllCaps"_s),
                 {u"end-of-act:END OF ACT ONE"_s, u"new-act:ACT TWO"_s, u"new-act:ACT THREE"_s}},
        ReadCase{"SceneSummaryIsNoParagraph",
                 u"<Paragraph Type=\"Scene Heading\"><SceneProperties Title=\"\"><Summary><Paragraph><Text>Ann "
                 u"waits.</Text></Paragraph></Summary></SceneProperties><Text>INT. A - DAY</Text></Paragraph>"_s,
                 {},
                 {u"scene:INT. A - DAY"_s}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A title page as markup, with the fields to check. Fields that are not listed are not compared.
// An empty expected value states that the field must be missing or empty, since looking up a
// missing key gives an empty string.
struct TitlePageCase {
    const char* name;
    QString page;
    QMap<QString, QString> fields; // the fields that must hold these values
};

void PrintTo(const TitlePageCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXTitlePageTest : public testing::TestWithParam<TitlePageCase> {};

TEST_P(FDXTitlePageTest, KeepsEveryLine)
{
    // One action is enough of a script here; only the title page differs between cases.
    const QuirewellDocumentModel model = read(finalDraft(p(u"Action"_s, u"a"_s), GetParam().page));

    const QMap<QString, QString> fields = model.titlePageFields();
    for (auto it = GetParam().fields.cbegin(); it != GetParam().fields.cend(); ++it)
        EXPECT_EQ(fields.value(it.key()), it.value()) << it.key().toStdString();
    // The title is held twice, as a field of the title page and in the script's own data, and the
    // two must agree whatever the layout was.
    EXPECT_EQ(model.meta.title, fields.value(u"title"_s));
}

// A line without a type, as programs write it when the title page is laid out by hand. Only the
// alignment, the wording and the order of the lines are left to tell which field it belongs to.
QString aligned(const QString& alignment, const QString& text)
{
    return u"<Paragraph Alignment=\"%1\" LeftIndent=\"0.00\"><Text>%2</Text></Paragraph>"_s.arg(alignment, text);
}

QString page(const QString& paragraphs)
{
    return u"<TitlePage><Content>"_s + paragraphs + u"</Content></TitlePage>"_s;
}

// In laid-out pages the centred lines give title, credit and authors in turn, and the left ones
// the contact. Blank lines part the blocks: "Part One" directly under the title joins it, while
// the names may follow the credit after a gap. At the right a date becomes the draft date, and a
// line that fits nothing is added to the contact, so it isn't lost. "Stand by Me" stays a title in
// spite of its "by", whereas "Screenplay by  Ann Roe" is split into credit and name. An author
// without any credit line gets "Written by".
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXTitlePageTest,
    testing::Values(
        TitlePageCase{"LaidOutWithoutTypes",
                      page(aligned(u"Center"_s, u"THE LONG RAIN"_s) + aligned(u"Center"_s, u"Written by"_s)
                           + aligned(u"Center"_s, u"Jane Doe"_s) + aligned(u"Left"_s, u"jane@example.com"_s)),
                      {{u"title"_s, u"THE LONG RAIN"_s},
                       {u"credit"_s, u"Written by"_s},
                       {u"authors"_s, u"Jane Doe"_s},
                       {u"contact"_s, u"jane@example.com"_s}}},
        TitlePageCase{"BlocksSourceDateAndLeftovers",
                      page(aligned(u"Center"_s, {}) + aligned(u"Center"_s, u"THE LONG RAIN"_s)
                           + aligned(u"Center"_s, u"Part One"_s) + aligned(u"Center"_s, {})
                           + aligned(u"Center"_s, u"Screenplay by"_s) + aligned(u"Center"_s, {})
                           + aligned(u"Center"_s, u"Jane Doe"_s) + aligned(u"Center"_s, u"&amp; John Roe"_s)
                           + aligned(u"Center"_s, {}) + aligned(u"Center"_s, u"Based on the novel"_s)
                           + aligned(u"Center"_s, u"by Ann Smith"_s) + aligned(u"Left"_s, u"Agency"_s)
                           + aligned(u"Left"_s, u"555-0100"_s) + aligned(u"Right"_s, u"March 3, 2024"_s)
                           + aligned(u"Right"_s, u"Blue revision"_s)),
                      {{u"title"_s, u"THE LONG RAIN\nPart One"_s},
                       {u"credit"_s, u"Screenplay by"_s},
                       {u"authors"_s, u"Jane Doe\n& John Roe"_s},
                       {u"source"_s, u"Based on the novel\nby Ann Smith"_s},
                       {u"draftDate"_s, u"March 3, 2024"_s},
                       {u"contact"_s, u"Agency\n555-0100\nBlue revision"_s}}},
        TitlePageCase{"GeneralParagraphsOfAnotherEditor",
                      page(p(u"General"_s, u"Sea Change"_s, u" Alignment=\"Center\""_s)
                           + p(u"General"_s, u"by"_s, u" Alignment=\"Center\""_s)
                           + p(u"General"_s, u"Max Roe"_s, u" Alignment=\"Center\""_s)),
                      {{u"title"_s, u"Sea Change"_s}, {u"credit"_s, u"by"_s}, {u"authors"_s, u"Max Roe"_s}}},
        TitlePageCase{"CreditAndNamesOnOneLine",
                      page(aligned(u"Center"_s, u"Stand by Me"_s) + aligned(u"Center"_s, u"Screenplay by  Ann Roe"_s)
                           + aligned(u"Center"_s, u"and Bo Li"_s)),
                      {{u"title"_s, u"Stand by Me"_s},
                       {u"credit"_s, u"Screenplay by"_s},
                       {u"authors"_s, u"Ann Roe\nand Bo Li"_s}}},
        // A type that names no field of the six and no laid-out line keeps its lines under its own name.
        TitlePageCase{"FieldsOfTheirOwn",
                      page(p(u"Title"_s, u"T"_s) + p(u"Copyright"_s, u"2025"_s) + p(u"Notes"_s, u"First draft"_s)
                           + p(u"Notes"_s, u"Blue pages"_s) + p(u"Action"_s, u"At the left"_s)
                           + p(u"Remark"_s, u"Set at the right"_s, u" Alignment=\"Right\""_s)),
                      {{u"title"_s, u"T"_s},
                       {u"copyright"_s, u"2025"_s},
                       {u"notes"_s, u"First draft\nBlue pages"_s},
                       {u"contact"_s, u"At the left\nSet at the right"_s},
                       {u"action"_s, u""_s},
                       {u"remark"_s, u""_s}}},
        TitlePageCase{"HeaderAndFooterAreNoLines",
                      u"<TitlePage><HeaderAndFooter><Header><Paragraph Alignment=\"Center\"><Text>DRAFT</Text>"
                      u"</Paragraph></Header><Footer><Paragraph Alignment=\"Left\"><Text>page</Text></Paragraph>"
                      u"</Footer></HeaderAndFooter><Content>"_s
                          + aligned(u"Center"_s, u"TITLE"_s) + u"</Content></TitlePage>"_s,
                      {{u"title"_s, u"TITLE"_s}, {u"contact"_s, u""_s}}},
        TitlePageCase{"CapitalsOfARun",
                      page(u"<Paragraph Alignment=\"Center\"><Text Style=\"AllCaps+Underline\">the long rain</Text>"
                           u"</Paragraph>"_s),
                      {{u"title"_s, u"THE LONG RAIN"_s}}},
        TitlePageCase{"LinesOfATypedValueKept",
                      page(p(u"Title"_s, u"Big<br/>Night"_s) + p(u"Contact"_s, u"12 Main St\n  555-0100  \n\n"_s)),
                      {{u"title"_s, u"Big\nNight"_s}, {u"contact"_s, u"12 Main St\n555-0100"_s}}},
        // Typed paragraphs of one kind add up: a second "Author" is a second writer.
        TitlePageCase{
            "TypedKeysOfAKindAddUp",
            page(p(u"Title"_s, u"First"_s) + p(u"Title"_s, u"Second"_s) + p(u"Author"_s, u"Ann"_s)
                 + p(u"Author"_s, u"and Bo"_s)),
            {{u"title"_s, u"First\nSecond"_s}, {u"authors"_s, u"Ann\nand Bo"_s}, {u"credit"_s, u"Written by"_s}}}),
    [](const testing::TestParamInfo<TitlePageCase>& info) { return std::string(info.param.name); });

TEST(FDXTitlePage, LaidOutAuthorIsTheScriptsAuthor)
{
    // The script has no paragraphs at all, so the title page must be read without help from the
    // content.
    const QuirewellDocumentModel model =
        read(finalDraft({},
                        page(aligned(u"Center"_s, u"THE LONG RAIN"_s) + aligned(u"Center"_s, u"Written by"_s)
                             + aligned(u"Center"_s, u"Jane Doe"_s))));

    EXPECT_EQ(model.meta.title, u"THE LONG RAIN"_s);
    // The name found by its place on the page also becomes the author in the script's data, as one
    // from a typed paragraph would.
    EXPECT_EQ(model.meta.author, u"Jane Doe"_s);
}

// Scene properties of one heading and the notes they must become. Each expected note is one
// string, so a wrong place, title or body shows up in a single comparison.
struct SummaryCase {
    const char* name;
    QString heading;   // the scene-properties element inside the heading's paragraph
    QStringList notes; // "elementId offset+length title: body"
};

void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXSceneSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(FDXSceneSummaryTest, KeepsEachAsANoteOnItsHeading)
{
    // The heading is the second paragraph, so its element has the id 2 that the expected notes
    // begin with. The number 2 in the markup is the scene number, a separate matter that comes
    // back as the mark #2 on the element.
    const QString content = p(u"Action"_s, u"Before."_s) + u"<Paragraph Type=\"Scene Heading\" Number=\"2\">"_s
        + GetParam().heading + u"<Text>INT. BARN - DAY</Text></Paragraph>"_s + p(u"Action"_s, u"After."_s);

    const QuirewellDocumentModel model = read(finalDraft(content));

    QStringList notes;
    for (const ScreenplayScriptNote& note : model.notes)
        notes.append(u"%1 %2+%3 %4: %5"_s.arg(note.elementId())
                         .arg(note.offset())
                         .arg(note.length())
                         .arg(note.title(), note.body()));
    EXPECT_EQ(notes, GetParam().notes);
    // The paragraphs of a summary lie inside the heading's paragraph and must not turn up as
    // elements; the text of the heading must stay free of them too.
    EXPECT_EQ(describe(model.elements),
              (QStringList{u"action:Before."_s, u"scene:INT. BARN - DAY|#2"_s, u"action:After."_s}));
}

// A note covers its whole heading: "INT. BARN - DAY" has 15 characters, hence 0+15. In the body,
// double blanks shrink to one, styles are dropped and paragraphs are joined by a line break. Each
// character's arc beat makes a note of its own with the character's name as title, while the other
// kinds use the name of their element. A summary of blanks makes no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXSceneSummaryTest,
    testing::Values(
        SummaryCase{"Summary",
                    u"<SceneProperties Length=\"1\" Page=\"1\" Title=\"\"><Summary><Paragraph Alignment=\"Left\">"
                    u"<Text>Ann finds  the </Text><Text Style=\"Bold\">letter</Text><Text>.</Text></Paragraph>"
                    u"<Paragraph><Text>She hides it.</Text></Paragraph></Summary></SceneProperties>"_s,
                    {u"2 0+15 Summary: Ann finds the letter.\nShe hides it."_s}},
        SummaryCase{"ArcBeats",
                    u"<SceneProperties><SceneArcBeats><CharacterArcBeat Name=\"ANN\"><Paragraph><Text>Doubts "
                    u"Bob.</Text></Paragraph></CharacterArcBeat><CharacterArcBeat Name=\"BOB\"><Paragraph><Text>"
                    u"Lies.</Text></Paragraph></CharacterArcBeat></SceneArcBeats></SceneProperties>"_s,
                    {u"2 0+15 ANN: Doubts Bob."_s, u"2 0+15 BOB: Lies."_s}},
        SummaryCase{"Synopsis",
                    u"<SceneProperties><Synopsis><Paragraph><Text>The barn burns.</Text></Paragraph></Synopsis>"
                    u"</SceneProperties>"_s,
                    {u"2 0+15 Synopsis: The barn burns."_s}},
        SummaryCase{"EmptySummaryMakesNoNote",
                    u"<SceneProperties><Summary><Paragraph><Text>  </Text></Paragraph></Summary></SceneProperties>"_s,
                    {}}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// Emphasis markers become the runs' styles; a marker that does not pair up stays a character.
struct WriteCase {
    const char* name;
    QString text;
    QString written; // the text line of the paragraph
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class FDXStyleWriterTest : public testing::TestWithParam<WriteCase> {};

TEST_P(FDXStyleWriterTest, WritesEmphasisAsStyles)
{
    // The script has this one action, so the line searched for below can only be its text.
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"T"_s, now);
    model.titlePage = JSONObject{};
    model.elements = {ScreenplayElement(1, u"action"_s, GetParam().text)};

    const QString text = QString::fromUtf8(NativeFDXWriter::data(model, zone));

    // The line is matched from its break and indent of six blanks to the break at its end. A
    // further run before or after it, or a text cut into more runs than needed, therefore fails.
    EXPECT_TRUE(text.contains(u"\n      "_s + GetParam().written + u"\n"_s)) << text.toStdString();
}

// Markers count only as a pair with text directly inside them. "5 * 3 = 15" has no second star,
// "** not bold **" has blanks next to its stars, and "****" has nothing between them, so these are
// written as they stand. For combined styles the names come in a fixed order: _**loud**_ is
// written Bold+Underline although the underline is the outer marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXStyleWriterTest,
    testing::Values(
        WriteCase{"Bold", u"A **bold** word"_s, u"<Text>A </Text><Text Style=\"Bold\">bold</Text><Text> word</Text>"_s},
        WriteCase{"ItalicUnderlineAndBoth", u"*i* _u_ ***b***"_s,
                  u"<Text Style=\"Italic\">i</Text><Text> </Text><Text Style=\"Underline\">u</Text><Text> </Text>"
                  u"<Text Style=\"Bold+Italic\">b</Text>"_s},
        WriteCase{"UnderlinedBold", u"_**loud**_"_s, u"<Text Style=\"Bold+Underline\">loud</Text>"_s},
        WriteCase{"LoneStar", u"5 * 3 = 15"_s, u"<Text>5 * 3 = 15</Text>"_s},
        WriteCase{"LoneUnderscore", u"snake_case"_s, u"<Text>snake_case</Text>"_s},
        WriteCase{"StarsWithSpaceInside", u"** not bold **"_s, u"<Text>** not bold **</Text>"_s},
        WriteCase{"FourStars", u"****"_s, u"<Text>****</Text>"_s}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

ScreenplayElement element(qint64 id, const QString& type, const QString& text, const QString& dual = {})
{
    ScreenplayElement made(id, type, text);
    // A side is set only when one is named, so other elements keep the state of having none, which
    // describe() shows by leaving the mark out.
    if (!dual.isEmpty())
        made.setDualDialogue(DualDialogueSideWord::fromText(dual));
    return made;
}

ScreenplayScriptNote note(qint64 elementId, qint64 offset, qint64 length, const QString& id)
{
    // The id also serves as the title, so a described note names the one it came from. The offset
    // and length count the characters of the element's text with its emphasis markers. The times
    // are fixed, which keeps two exports of the same note alike.
    ScreenplayScriptNote made;
    made.setId(id);
    made.setTitle(id);
    made.setElementId(elementId);
    made.setOffset(offset);
    made.setLength(length);
    made.setCreatedAt(u"2024-03-05T13:30:00Z"_s);
    made.setUpdatedAt(u"2024-03-05T13:30:00Z"_s);
    return made;
}

// Every element type, texts that carry emphasis, capitals, markers that stay characters, dual dialogue,
// title values of several lines and notes over styled words: written as FDX and read back, the same.
TEST(FDXRoundTrip, ModelComesBackUnchanged)
{
    // The ids run from 1 in the order of the list, as the reader numbers the paragraphs of a file.
    // The notes below point at elements by id, so with other ids they would come back on different
    // numbers although nothing was lost.
    QList<ScreenplayElement> elements{
        element(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
        element(2, u"action"_s, u"A **bold**, *slanted* and _lined_ word, _**all**_ of ***it***."_s),
        element(3, u"action"_s, u"5 * 3 and snake_case stay."_s),
        element(4, u"character"_s, u"ANN"_s, u"left"_s),
        element(5, u"dialogue"_s, u"I *mean* it."_s, u"left"_s),
        element(6, u"character"_s, u"BOB"_s, u"right"_s),
        element(7, u"parenthetical"_s, u"(beat)"_s, u"right"_s),
        element(8, u"dialogue"_s, u"Fine."_s, u"right"_s),
        element(9, u"transition"_s, u"CUT TO:"_s),
        element(10, u"shot"_s, u"CLOSE ON the **key**"_s),
        element(11, u"general"_s, {}),
        element(12, u"centered"_s, u"THE END"_s),
        element(13, u"lyrics"_s, u"La la"_s),
        element(14, u"cast-list"_s, u"ANN, BOB"_s),
        element(15, u"new-act"_s, u"ACT TWO"_s),
        element(16, u"end-of-act"_s, u"END OF ACT TWO"_s),
        element(17, u"summary"_s, u"Bob leaves."_s),
        element(18, u"outline-1"_s, u"One"_s),
        element(19, u"outline-2"_s, u"Two"_s),
        element(20, u"outline-3"_s, u"Three"_s),
        element(21, u"character"_s, u"STRASSE"_s),
    };
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"T"_s, now);
    model.elements = elements;
    // Values of two lines check that a line break inside a field survives, and that it doesn't
    // make two fields of one.
    model.updateTitlePageField(u"title"_s, u"THE LONG\nRAIN"_s);
    model.updateTitlePageField(u"authors"_s, u"Jane Doe\nJohn Roe"_s);
    model.updateTitlePageField(u"contact"_s, u"12 Main St\n555-0100"_s);
    // Notes over styled words with their markers; one that begins between a word and its markers, where the
    // file has no place, keeps that element's markers as characters.
    model.notes = {note(2, 2, 8, u"on bold"_s), note(2, 12, 9, u"on slanted"_s), note(5, 3, 4, u"inside"_s),
                   note(10, 13, 7, u"on key"_s), note(12, 0, 7, u"after styles"_s)};

    const QByteArray bytes = NativeFDXWriter::data(model, zone);
    const auto back = NativeFDXParser::parse(bytes, {}, now);

    ASSERT_TRUE(back.has_value());
    // The note on element 5 begins at 3, after the star at 2, a place that styled runs could not
    // express, so the stars stay in the text. The note on element 10 begins at 13 and is 7 long,
    // which is "**key**" with its markers, so that word can be written as a bold run. The next
    // line checks this second way.
    EXPECT_TRUE(bytes.contains("<Text>I *mean* it.</Text>")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<Text>CLOSE ON the </Text><Text Style=\"Bold\">key</Text>")) << bytes.toStdString();
    EXPECT_EQ(describe(back->elements), describe(elements));
    EXPECT_EQ(back->titlePageFields(), model.titlePageFields());
    // The script's author takes over both lines of the authors field, not just the first.
    EXPECT_EQ(back->meta.author, u"Jane Doe\nJohn Roe"_s);
    EXPECT_EQ(FormatsTest::describeNotes(back->notes),
              (QStringList{u"2 2+8 on bold"_s, u"2 12+9 on slanted"_s, u"5 3+4 inside"_s, u"10 13+7 on key"_s,
                           u"12 0+7 after styles"_s}));
    // Reads the export of the model that came back and exports once more. The two exports must
    // agree byte for byte, so a script that goes through FDX again and again does not drift, even
    // in details that the comparisons above do not describe.
    const auto again = NativeFDXParser::parse(NativeFDXWriter::data(*back, zone), {}, now);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(NativeFDXWriter::data(*again, zone), NativeFDXWriter::data(*back, zone));
}

// A script and the title-page fields to set on it. With no fields given, the title page stays as
// blank() made it.
struct RoundTripCase {
    const char* name;
    QList<ScreenplayElement> elements;
    QMap<QString, QString> titlePage;
};

void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

// These cases start from a model and go through the writer first, where the cases for other
// programs' files start from markup.
class FDXRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// Written as FDX and read back, a script is the same: every element with its type, text and side, and every
// title-page field.
TEST_P(FDXRoundTripTest, ReadsBackAsWritten)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"T"_s, now);
    model.elements = GetParam().elements;
    // Set one by one over the blank page, so a title in the case replaces the "T" given above.
    for (auto it = GetParam().titlePage.cbegin(); it != GetParam().titlePage.cend(); ++it)
        model.updateTitlePageField(it.key(), it.value());

    const QByteArray bytes = NativeFDXWriter::data(model, zone);
    const auto back = NativeFDXParser::parse(bytes, {}, now);

    ASSERT_TRUE(back.has_value());
    // The written bytes are printed on failure, which tells whether the writer or the parser
    // changed the script.
    EXPECT_EQ(describe(back->elements), describe(model.elements)) << bytes.toStdString();
    EXPECT_EQ(back->titlePageFields(), model.titlePageFields()) << bytes.toStdString();
}

// The type must come from the file and not from the look of the text: "(beat)" stays an action and
// "int. kitchen - night" a heading in small letters. Backslashes before stars must come back as
// they were, and two dialogue paragraphs in a row stay two. In the dual dialogue the second pair
// has no speech under its names, so the sides must hold without any.
INSTANTIATE_TEST_SUITE_P(
    Cases, FDXRoundTripTest,
    testing::Values(
        // A comment stays a comment, and a sequence a sequence.
        RoundTripCase{"CommentsAndSequences",
                      {element(1, u"note"_s, u"old scene, kept"_s), element(2, u"sequence"_s, u"SEQUENCE 3"_s),
                       element(3, u"action"_s, u"He waits."_s)}},
        // Texts that the Fountain rules would read as something else are only text here.
        RoundTripCase{
            "TextsThatTripTheFountainRules",
            {element(1, u"scene"_s, u"int. kitchen - night"_s), element(2, u"action"_s, u"And on that we cut to:"_s),
             element(3, u"action"_s, u"Pan left to the door."_s), element(4, u"action"_s, u"CLOSE ON the key."_s),
             element(5, u"action"_s, u"(beat)"_s), element(6, u"action"_s, u"Fade out."_s),
             element(7, u"action"_s, u"int. living room with instrument"_s),
             element(8, u"action"_s, u"snake_case, C:\\TEMP \\*star\\* and \\_"_s),
             element(9, u"action"_s, u"BOOM! THE DOOR FLIES OPEN."_s), element(10, u"character"_s, u"WALTER, JR."_s),
             element(11, u"dialogue"_s, u"Morning."_s), element(12, u"dialogue"_s, u"A *second* paragraph."_s),
             element(13, u"transition"_s, u"cut to black"_s), element(14, u"shot"_s, u"the key"_s)}},
        RoundTripCase{
            "DualDialogueWithParentheticals",
            {element(1, u"character"_s, u"ANN"_s, u"left"_s), element(2, u"parenthetical"_s, u"(low)"_s, u"left"_s),
             element(3, u"dialogue"_s, u"Now?"_s, u"left"_s), element(4, u"character"_s, u"BOB"_s, u"right"_s),
             element(5, u"dialogue"_s, u"Now."_s, u"right"_s), element(6, u"action"_s, u"They run."_s),
             element(7, u"character"_s, u"CY"_s, u"left"_s), element(8, u"character"_s, u"DEE"_s, u"right"_s)}},
        // Fields beside the six are written under their names and read back under their keys.
        RoundTripCase{"TitlePageFieldsBesideTheSix",
                      {element(1, u"action"_s, u"Aa."_s)},
                      {{u"title"_s, u"THE NIGHT SHIFT\nEpisode 101"_s},
                       {u"credit"_s, u"Teleplay by"_s},
                       {u"authors"_s, u"Dana Okafor\nand Lee Moss"_s},
                       {u"source"_s, u"Based on the podcast"_s},
                       {u"draftDate"_s, u"Second Draft"_s},
                       {u"contact"_s, u"12 Main St\n555-0100"_s},
                       {u"copyright"_s, u"(c) 2024 Dana Okafor"_s},
                       {u"notes"_s, u"For internal reading only.\nSecond line."_s}}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// A file of another program keeps what it read through an export and a second reading.
TEST(FDXRoundTrip, OtherProgramsFileReadsTheSameAfterAnExport)
{
    // Gathers what the single cases read: capitals by setting, a summary inside a heading,
    // combined styles, an act break and a dual block within a general paragraph.
    const QString content = p(u"Scene Heading"_s, u"ext. farm - night"_s)
        + u"<Paragraph Type=\"Scene Heading\"><SceneProperties><Summary><Paragraph><Text>Ann waits.</Text>"
          u"</Paragraph></Summary></SceneProperties><Text>int. barn</Text></Paragraph>"_s
        + u"<Paragraph Type=\"Action\"><Text>A </Text><Text Style=\"Bold+Underline\">loud</Text><Text> bang.</Text>"
          u"</Paragraph>"_s
        + p(u"Act Break"_s, u"ACT TWO"_s) + duet(u" Type=\"General\""_s);
    const QString rest = page(aligned(u"Center"_s, u"THE LONG RAIN"_s) + aligned(u"Center"_s, u"Written by"_s)
                              + aligned(u"Center"_s, u"Jane Doe"_s) + aligned(u"Left"_s, u"jane@example.com"_s)
                              + aligned(u"Left"_s, u"555-0100"_s))
        + settings(u"Scene Heading"_s, u"AllCaps"_s);
    // The first reading already turns the settings into plain text and the summary into a note.
    // From here on the second reading has to find the same model in this project's own export.
    const QuirewellDocumentModel first = read(finalDraft(content, rest));

    const auto second = NativeFDXParser::parse(NativeFDXWriter::data(first, zone), {}, now);

    ASSERT_TRUE(second.has_value());
    // The first reading is pinned to fixed values before it is compared with the second. Two
    // readings that were wrong in the same way would otherwise agree with each other.
    EXPECT_EQ(describe(first.elements),
              QStringList({u"scene:EXT. FARM - NIGHT"_s, u"scene:INT. BARN"_s, u"action:A _**loud**_ bang."_s,
                           u"new-act:ACT TWO"_s})
                  + duetElements);
    EXPECT_EQ(describe(second->elements), describe(first.elements));
    EXPECT_EQ(second->titlePageFields(), first.titlePageFields());
    EXPECT_EQ(first.titlePageFields().value(u"contact"_s), u"jane@example.com\n555-0100"_s);
    EXPECT_EQ(FormatsTest::describeNotes(second->notes), FormatsTest::describeNotes(first.notes));
    // The size is asserted because the next line reads the first note, and it also shows that the
    // summary was neither dropped nor doubled by the export.
    ASSERT_EQ(second->notes.size(), 1);
    EXPECT_EQ(second->notes[0].body(), u"Ann waits."_s);
}

// The same file exported as Fountain reads back with every element, its side and the title page; an act
// break comes back as the act it marks, and the summaries as notes on their headings.
TEST(FDXRoundTrip, OtherProgramsFileReadsTheSameThroughFountain)
{
    // Fountain marks many types only by the look of a line, so this script has lines that are easy
    // to mistake. "And on that we cut to:" is an action with the ending of a transition, the shot
    // is a line in capitals like a name, and two dialogue paragraphs in a row must not run
    // together.
    const QString content = p(u"Scene Heading"_s, u"ext. farm - night"_s)
        + u"<Paragraph Type=\"Scene Heading\"><SceneProperties><Summary><Paragraph><Text>Ann waits.</Text>"
          u"</Paragraph></Summary></SceneProperties><Text>int. barn</Text></Paragraph>"_s
        + p(u"Shot"_s, u"Angle on the loft"_s) + p(u"Action"_s, u"A boot. Then another."_s)
        + p(u"Character"_s, u"Kirk"_s) + p(u"Dialogue"_s, u"Don't shoot."_s) + p(u"Dialogue"_s, u"It's me."_s)
        + p(u"Act Break"_s, u"End of act one"_s) + p(u"Act Break"_s, u"Act two"_s) + duet(u" Type=\"General\""_s)
        + p(u"Transition"_s, u"cut to:"_s) + p(u"Action"_s, u"And on that we cut to:"_s);
    // With these settings the names, headings, shots, transitions and act breaks are in capitals
    // before Fountain is written; the action and the dialogue have no setting and keep their
    // letters.
    const QString rest = page(aligned(u"Center"_s, u"THE LONG RAIN"_s) + aligned(u"Center"_s, u"Written by"_s)
                              + aligned(u"Center"_s, u"Jane Doe"_s) + aligned(u"Left"_s, u"jane@example.com"_s))
        + settings(u"Scene Heading"_s, u"AllCaps"_s) + settings(u"Character"_s, u"AllCaps"_s)
        + settings(u"Transition"_s, u"AllCaps"_s) + settings(u"Shot"_s, u"AllCaps"_s)
        + settings(u"Act Break"_s, u"AllCaps"_s);
    const QuirewellDocumentModel first = read(finalDraft(content, rest));

    const QuirewellDocumentModel second = NativeFountainParser::parse(NativeFountainWriter::text(first), {}, now);

    // Again the first reading is held to fixed values, so that the comparison with the Fountain
    // version means something. "End of act one" is told from "Act two" by its wording, as both
    // have the same type in the file.
    EXPECT_EQ(describe(first.elements),
              QStringList({u"scene:EXT. FARM - NIGHT"_s, u"scene:INT. BARN"_s, u"shot:ANGLE ON THE LOFT"_s,
                           u"action:A boot. Then another."_s, u"character:KIRK"_s, u"dialogue:Don't shoot."_s,
                           u"dialogue:It's me."_s, u"end-of-act:END OF ACT ONE"_s, u"new-act:ACT TWO"_s})
                  + duetElements + QStringList({u"transition:CUT TO:"_s, u"action:And on that we cut to:"_s}));
    EXPECT_EQ(describe(second.elements), describe(first.elements));
    EXPECT_EQ(second.titlePageFields(), first.titlePageFields());
    // The heading's summary must still be a note on the same element after its way through
    // Fountain, not a line of the script.
    EXPECT_EQ(FormatsTest::describeNotes(second.notes), FormatsTest::describeNotes(first.notes));
}

// Damaged files, cut short or with a tag that closes another, still say where they are damaged.
TEST(FDXBadInput, DamagedFilesSayWhere)
{
    // The undamaged file is the base of the four damaged ones. It has a dual block and a title
    // page, so the cuts fall inside nested elements.
    const QByteArray whole = finalDraft(duet(u" Type=\"General\""_s), page(aligned(u"Center"_s, u"T"_s)));
    QByteArray mismatched = whole;
    // The block is now closed by a tag of another name. No byte is missing at the end, so this is
    // a different kind of damage from the cuts.
    mismatched.replace("</DualDialogue>", "</Dual>");

    // The last cut takes only five bytes, which leaves the closing tag of the root unfinished: a
    // file that has all its text but no proper end is refused too.
    for (const QByteArray& damaged :
         {whole.left(whole.size() / 3), whole.left(whole.size() / 2), whole.left(whole.size() - 5), mismatched}) {
        const auto model = NativeFDXParser::parse(damaged, {}, now);

        ASSERT_FALSE(model.has_value()) << damaged.toStdString();
        EXPECT_EQ(model.error().kind, FormatError::Kind::NotWellFormed);
        EXPECT_FALSE(model.error().message().isEmpty());
        EXPECT_TRUE(model.error().detail.contains(u"(line 2, column "_s)) << model.error().describe().toStdString();
    }
}

} // namespace FDXInteropTest
