// Table tests of the Fountain element rules: what each block becomes, page breaks, dual dialogue, and
// that no line of a block is dropped.
#include "FormatsTestSupport.h"

#include "formats/fountain/FountainElementRules.h"
#include "formats/fountain/FountainText.h"
#include "formats/fountain/NativeFountainParser.h"

using FormatsTest::describe;
using Source = NativeFountainParser::Source;

namespace {

// One row of the table: a text to parse and the describe() lines it must give. Rows are filled by
// position, so the order of the fields is part of how the table is written. A row that stops after
// the elements is read as a paste; a row with a fourth value, such as "OnlyATitlePage", is read as
// a file.
struct FountainElementRulesCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores; GoogleTest refuses to register the suite otherwise. The
    // pointer stays valid when rows are copied because each row passes a string literal.
    const char* name;
    // White space here is part of the case: "BRAD\nHello.\n  \nBye." keeps one speech going
    // through a line of two spaces, while an empty line in that place would end the block.
    QString text;
    // Compared in order and in number, so a lost, extra or swapped element fails the row. A mark
    // that is absent counts too: "scene:INT. HOUSE - DAY" does not match an element that also has
    // a page break or a side. An empty list means that the text must give no elements.
    QStringList elements;
    // Some texts appear twice in the table with only this value changed. "BOB\n\nHello." gives two
    // actions from a file but a cue and its dialogue from a paste, and "Draft: X\nAuthor: Y" is
    // skipped in a file but kept as action in a paste.
    Source source = Source::Paste;
};

// Lets GoogleTest show a row by its name wherever it prints the parameter. Without it the struct
// would be printed as raw bytes, pointers included. It has to stay in the same namespace as the
// struct, since that is where argument-dependent lookup searches.
void PrintTo(const FountainElementRulesCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ties the row type to GetParam() and adds no state of its own, so rows cannot affect one another
// through it. TEST_P and INSTANTIATE_TEST_SUITE_P both have to use this same class name.
class FountainElementRulesTest : public testing::TestWithParam<FountainElementRulesCase> {};

// Runs once for each row. A single row can be picked with a filter on its full name, for example
// "Cases/FountainElementRulesTest.ReadsBlocks/DualDialogue".
TEST_P(FountainElementRulesTest, ReadsBlocks)
{
    const FountainElementRulesCase& c = GetParam();

    // The starting ID of 1 has no bearing on the result of a row, because describe() leaves IDs
    // out. The tests further down check them instead.
    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(c.text, 1, c.source);

    // "BOB ^\nHi." is compared as the two lines "character:BOB|right" and "dialogue:Hi.|right".
    // Comparing lists of strings rather than elements makes a failure print one indented line per
    // element on each side, through the QStringList overload of PrintTo.
    EXPECT_EQ(describe(elements), c.elements);
}

// Many rows only make sense beside their neighbours, so compare them before changing an
// expectation. A page break is one such group: "===" gives no element itself but marks the next
// one that comes out. "a\n\n===" therefore ends with a plain "a", and so does "a\n\n===\n\n.",
// whose last block yields nothing. Four equals signs break the page when alone in a block, yet
// stay as text inside a paragraph: "a\n====\nb" reads as "a ==== b". The lambda at the end
// supplies the test names from the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FountainElementRulesTest,
    testing::Values(
        FountainElementRulesCase{"EmptyText", u""_s, {}},
        FountainElementRulesCase{"OnlyATitlePage", u"Title: Big\nAuthor: Ann\n"_s, {}, Source::FountainFile},
        // In a file a cue's dialogue starts on the next line: a line of capitals over a blank line is action.
        FountainElementRulesCase{"LineOfCapitalsOverABlankLine",
                                 u"BOB\n\nHello."_s,
                                 {u"action:BOB"_s, u"action:Hello."_s},
                                 Source::FountainFile},
        FountainElementRulesCase{"CapitalsThenParagraph",
                                 u"ON HIS SHOES\n\nAs we watch, the cuffs rise."_s,
                                 {u"action:ON HIS SHOES"_s, u"action:As we watch, the cuffs rise."_s},
                                 Source::FountainFile},
        FountainElementRulesCase{"ParagraphAfterACharacterInAFile",
                                 u"@BOB\n\nHe waits."_s,
                                 {u"character:BOB"_s, u"action:He waits."_s},
                                 Source::FountainFile},
        // The editor copies each element as a paragraph of its own: pasted, a lone cue takes the next
        // paragraph as its dialogue.
        FountainElementRulesCase{
            "LoneCueTakesNextBlockWhenPasted", u"BOB\n\nHello."_s, {u"character:BOB"_s, u"dialogue:Hello."_s}},
        FountainElementRulesCase{"CueWithoutFollowingText", u"BOB"_s, {u"action:BOB"_s}},
        FountainElementRulesCase{"LowerCaseCue", u"Bob\nHello there."_s, {u"action:Bob Hello there."_s}},
        // A line in capitals over dialogue is a cue, whatever its last character.
        FountainElementRulesCase{
            "CueEndingInFullStop", u"MRS. SMITH.\nHi."_s, {u"character:MRS. SMITH."_s, u"dialogue:Hi."_s}},
        FountainElementRulesCase{
            "CueEndingInJr", u"WALTER, JR.\nMorning."_s, {u"character:WALTER, JR."_s, u"dialogue:Morning."_s}},
        // The name decides, not the extension.
        FountainElementRulesCase{"CueWithLowerCaseExtension",
                                 u"HANS (on the radio)\nCome in."_s,
                                 {u"character:HANS (on the radio)"_s, u"dialogue:Come in."_s}},
        FountainElementRulesCase{
            "NameThenActionIsNoCue",
            u"ALICE (28), creative but frazzled, sits at a table,\nstaring at her screen."_s,
            {u"action:ALICE (28), creative but frazzled, sits at a table, staring at her screen."_s}},
        FountainElementRulesCase{"CueWithTwoExtensions",
                                 u"STEEL (V.O.) (cont'd)\nAnd this?"_s,
                                 {u"character:STEEL (V.O.) (cont'd)"_s, u"dialogue:And this?"_s}},
        // A cue holds a letter.
        FountainElementRulesCase{"DigitsAreNoCue",
                                 u"23\nHello\n\n11 (O.S.)\nI'm the monster."_s,
                                 {u"action:23 Hello"_s, u"action:11 (O.S.) I'm the monster."_s}},
        FountainElementRulesCase{"ForcedCue", u"@MRS. SMITH.\nHi."_s, {u"character:MRS. SMITH."_s, u"dialogue:Hi."_s}},
        // "@" keeps the name as typed.
        FountainElementRulesCase{"ForcedCueKeepsItsCase", u"@bob"_s, {u"character:bob"_s}},
        FountainElementRulesCase{"ForcedCueMcName", u"@McKENZIE\nHi."_s, {u"character:McKENZIE"_s, u"dialogue:Hi."_s}},
        // "!" forces action, over the cue test too.
        FountainElementRulesCase{"BangForcesActionOverACue",
                                 u"!THIS IS FORCED ACTION\nanother line"_s,
                                 {u"action:THIS IS FORCED ACTION another line"_s}},
        // Every line of a forced action stays in it.
        FountainElementRulesCase{
            "ForcedActionKeepsLaterLines", u"!line one\nline two"_s, {u"action:line one line two"_s}},
        FountainElementRulesCase{"SceneUpperCased", u"int. kitchen - night"_s, {u"scene:INT. KITCHEN - NIGHT"_s}},
        // A heading is its line; the lines under it read as a paragraph of their own.
        FountainElementRulesCase{"SceneTakesItsLine",
                                 u"INT. HOUSE - DAY\nBob enters."_s,
                                 {u"scene:INT. HOUSE - DAY"_s, u"action:Bob enters."_s}},
        FountainElementRulesCase{"SceneOverCapitals",
                                 u"INT. SOMEWHERE - DAY\nANOTHER LINE"_s,
                                 {u"scene:INT. SOMEWHERE - DAY"_s, u"action:ANOTHER LINE"_s}},
        FountainElementRulesCase{"ForcedSceneOverAction",
                                 u".OPENING TITLES\ntrailing action"_s,
                                 {u"scene:OPENING TITLES"_s, u"action:trailing action"_s}},
        FountainElementRulesCase{"ForcedSceneWithNumber", u".FLASHBACK #3#"_s, {u"scene:FLASHBACK|#3"_s}},
        FountainElementRulesCase{"SceneNumberSplit", u"INT. HOUSE - DAY #12A#"_s, {u"scene:INT. HOUSE - DAY|#12A"_s}},
        FountainElementRulesCase{
            "SceneNumberWithinOtherWhiteSpace", u"INT. HOUSE - DAY\v\v #\v 7\v#"_s, {u"scene:INT. HOUSE - DAY|#7"_s}},
        // Only a "." that forces a heading is a marker.
        FountainElementRulesCase{"EllipsisStays", u"...and then he runs."_s, {u"action:...and then he runs."_s}},
        FountainElementRulesCase{"ForcedSceneWithDigit", u".45 CALIBER"_s, {u"scene:45 CALIBER"_s}},
        // Each line in parentheses inside a speech is a parenthetical between dialogues.
        FountainElementRulesCase{"ParentheticalsInsideDialogue",
                                 u"BRAD\n(quietly)\nHello.\n(beat)\nBye."_s,
                                 {u"character:BRAD"_s, u"parenthetical:(quietly)"_s, u"dialogue:Hello."_s,
                                  u"parenthetical:(beat)"_s, u"dialogue:Bye."_s}},
        FountainElementRulesCase{"ParentheticalAfterDialogueLine",
                                 u"BRAD\nHello.\n(beat)"_s,
                                 {u"character:BRAD"_s, u"dialogue:Hello."_s, u"parenthetical:(beat)"_s}},
        FountainElementRulesCase{"TwoParentheticalsUnderCue",
                                 u"@BRAD\n(quietly)\n(beat)"_s,
                                 {u"character:BRAD"_s, u"parenthetical:(quietly)"_s, u"parenthetical:(beat)"_s}},
        FountainElementRulesCase{"ParentheticalOverTwoLines",
                                 u"BRAD\n(quietly,\nslowly)\nHello."_s,
                                 {u"character:BRAD"_s, u"parenthetical:(quietly, slowly)"_s, u"dialogue:Hello."_s}},
        // A line of two spaces is Fountain's blank line inside a speech: the speech goes on, in a dialogue
        // of its own.
        FountainElementRulesCase{
            "TwoSpacesKeepASpeechGoing",
            u"BRAD\nHello.\n  \nBye.\n\nHe leaves."_s,
            {u"character:BRAD"_s, u"dialogue:Hello."_s, u"dialogue:Bye."_s, u"action:He leaves."_s}},
        FountainElementRulesCase{
            "TwoSpacesUnderACue",
            u"BRAD\n  \nHello.\nStill.\n  \n(beat)\n  \n  \nBye."_s,
            {u"character:BRAD"_s, u"dialogue:Hello. Still."_s, u"parenthetical:(beat)"_s, u"dialogue:Bye."_s}},
        FountainElementRulesCase{
            "TwoSpacesInsideAction", u"He waits.\n  \nAnd waits."_s, {u"action:He waits. And waits."_s}},
        FountainElementRulesCase{"OnlyAParentheticalUnderCue",
                                 u"BRAD\n  (quietly)  "_s,
                                 {u"character:BRAD"_s, u"parenthetical:(quietly)"_s}},
        FountainElementRulesCase{"DialogueLinesJoinedAndCleaned",
                                 u"BRAD\n\\.45 it   was\n.late"_s,
                                 {u"character:BRAD"_s, u"dialogue:.45 it was .late"_s}},
        FountainElementRulesCase{"RightSideOnEveryPart",
                                 u"BRAD ^\n(quietly)\nHello.\n(beat)"_s,
                                 {u"character:BRAD|right"_s, u"parenthetical:(quietly)|right"_s,
                                  u"dialogue:Hello.|right"_s, u"parenthetical:(beat)|right"_s}},
        FountainElementRulesCase{
            "DualDialogue",
            u"ANN\nHello.\n\nBOB ^\nHi."_s,
            {u"character:ANN|left"_s, u"dialogue:Hello.|left"_s, u"character:BOB|right"_s, u"dialogue:Hi.|right"_s}},
        FountainElementRulesCase{"StandaloneParentheticalTakesSide",
                                 u"BOB ^\nHi.\n\n(beat)"_s,
                                 {u"character:BOB|right"_s, u"dialogue:Hi.|right"_s, u"parenthetical:(beat)|right"_s}},
        FountainElementRulesCase{
            "PageBreakInsideParagraph", u"A thing.\n===\nMore."_s, {u"action:A thing."_s, u"action:More.|break"_s}},
        FountainElementRulesCase{"FourEqualsInsideParagraph", u"a\n====\nb"_s, {u"action:a ==== b"_s}},
        FountainElementRulesCase{"FourEqualsAlone", u"a\n\n====\n\nb"_s, {u"action:a"_s, u"action:b|break"_s}},
        FountainElementRulesCase{"PageBreakAtEnd", u"a\n\n==="_s, {u"action:a"_s}},
        FountainElementRulesCase{"PageBreakBeforeEmptyBlocks", u"a\n\n===\n\n."_s, {u"action:a"_s}},
        FountainElementRulesCase{"PageBreakFirst", u"===\n\na"_s, {u"action:a|break"_s}},
        FountainElementRulesCase{"Centered", u"> THE END <"_s, {u"centered:THE END"_s}},
        FountainElementRulesCase{"TransitionKeepsCase", u"> cut to black"_s, {u"transition:cut to black"_s}},
        // The later lines of a transition follow it as action.
        FountainElementRulesCase{
            "TransitionLaterLines", u"> fade out\nslowly"_s, {u"transition:fade out"_s, u"action:slowly"_s}},
        FountainElementRulesCase{"EndsInTo", u"SMASH TO:"_s, {u"transition:SMASH TO:"_s}},
        FountainElementRulesCase{"ListedTransition", u"FADE OUT."_s, {u"transition:FADE OUT."_s}},
        // A transition without ">" is a line in capitals: action ending in " to:" stays action, in its case.
        FountainElementRulesCase{
            "LowerCaseToIsAction",
            u"And on that we cut to:\n\nPanning to:\n\nFade out.\n\nCut to:"_s,
            {u"action:And on that we cut to:"_s, u"action:Panning to:"_s, u"action:Fade out."_s, u"action:Cut to:"_s}},
        FountainElementRulesCase{"Note", u"/* old scene */"_s, {u"note:old scene"_s}},
        // A comment is one note, whatever blank lines it spans, and the paragraphs around it keep their kind.
        FountainElementRulesCase{"NoteAcrossBlankLine", u"/* spans\n\nblank */"_s, {u"note:spans blank"_s}},
        FountainElementRulesCase{"BoneyardBetweenTransitionAndHeading",
                                 u"CUT TO:\n\n/* an old\n\nBOB\nscene */\n\nINT. HOUSE - DAY"_s,
                                 {u"transition:CUT TO:"_s, u"note:an old BOB scene"_s, u"scene:INT. HOUSE - DAY"_s}},
        FountainElementRulesCase{"BoneyardUnderAction",
                                 u"He waits.\n/*\nBOB\n\nHi.\n*/\nHe goes."_s,
                                 {u"action:He waits."_s, u"note:BOB Hi."_s, u"action:He goes."_s}},
        FountainElementRulesCase{"BoneyardOpeningAlone", u"/*\nold text\nmore */"_s, {u"note:old text more"_s}},
        FountainElementRulesCase{"NestedBoneyard",
                                 u"/*\n\nOld.\nOld. /* nested */\nOld.\n\n*/\n\nNew."_s,
                                 {u"note:Old. Old. /* nested */ Old."_s, u"action:New."_s}},
        FountainElementRulesCase{"NoteParagraph",
                                 u"[[It was supposed to be blue.]]\n\nHe waits."_s,
                                 {u"note:It was supposed to be blue."_s, u"action:He waits."_s}},
        FountainElementRulesCase{"BracketNoteAcrossBlankLine",
                                 u"He waits. [[a note\n\nover two]] Then goes."_s,
                                 {u"action:He waits."_s, u"note:a note over two"_s, u"action:Then goes."_s}},
        FountainElementRulesCase{
            "InlineMarkupStays", u"[[reminder]] \\*star\\* *bold*"_s, {u"action:[[reminder]] *star* *bold*"_s}},
        FountainElementRulesCase{"DeepOutline", u"#### Part"_s, {u"outline-3:Part"_s}},
        FountainElementRulesCase{
            "OutlineLaterLines", u"#Act\nmore text"_s, {u"outline-1:Act"_s, u"action:more text"_s}},
        FountainElementRulesCase{"SummaryLaterLines", u"=Synopsis\nmore"_s, {u"summary:Synopsis more"_s}},
        // Each "~" line is a lyric line; a line without "~" is not one.
        FountainElementRulesCase{
            "Lyrics", u"~This is lyrics\nBut this is not"_s, {u"lyrics:This is lyrics"_s, u"action:But this is not"_s}},
        FountainElementRulesCase{
            "LyricsAroundAction",
            u"~This is a lyric\nAnd more action.\n~And another lyric"_s,
            {u"lyrics:This is a lyric"_s, u"action:And more action."_s, u"lyrics:And another lyric"_s}},
        FountainElementRulesCase{"LyricsOfTwoMarkedLines",
                                 u"~Happy birthday to you\n~Happy birthday to you"_s,
                                 {u"lyrics:Happy birthday to you"_s, u"lyrics:Happy birthday to you"_s}},
        // Every centred line loses its markers, and centred text is never a cue.
        FountainElementRulesCase{
            "CenteredLines",
            u"> first! <\n> second! <\n\n> FIRST! <\n> SECOND! <"_s,
            {u"centered:first!"_s, u"centered:second!"_s, u"centered:FIRST!"_s, u"centered:SECOND!"_s}},
        FountainElementRulesCase{"Acts",
                                 u"ACT ONE\n\nEND OF ACT ONE\n\nSEQUENCE 2"_s,
                                 {u"new-act:ACT ONE"_s, u"end-of-act:END OF ACT ONE"_s, u"sequence:SEQUENCE 2"_s}},
        // Shots and acts are whole words in capitals, and keep the case they were typed in.
        FountainElementRulesCase{"Shot",
                                 u"CLOSE ON the key\n\nclose on the key"_s,
                                 {u"shot:CLOSE ON the key"_s, u"action:close on the key"_s}},
        FountainElementRulesCase{
            "WordsThatBeginWithPatterns",
            u"Panic spreads through the crowd.\n\nInsertion of the key takes a while.\n\nWidely grinning, Bob leaves."
            u"\n\nRevealing nothing, she nods.\n\nPov of the dog.\n\nTrackingshot.\n\nSequences of light flash by."
            u"\n\nTeaser trailers play on the TV.\n\nACTION!"_s,
            {u"action:Panic spreads through the crowd."_s, u"action:Insertion of the key takes a while."_s,
             u"action:Widely grinning, Bob leaves."_s, u"action:Revealing nothing, she nods."_s,
             u"action:Pov of the dog."_s, u"action:Trackingshot."_s, u"action:Sequences of light flash by."_s,
             u"action:Teaser trailers play on the TV."_s, u"action:ACTION!"_s}},
        FountainElementRulesCase{"LongCueIsAction",
                                 u"ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH\n\nHi."_s,
                                 {u"action:ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH"_s, u"action:Hi."_s},
                                 Source::FountainFile},
        FountainElementRulesCase{"LongCueOverDialogue",
                                 u"ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH\nHi."_s,
                                 {u"character:ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH"_s, u"dialogue:Hi."_s}},
        FountainElementRulesCase{
            "CueWithExtension", u"BOB (V.O.)\nHi."_s, {u"character:BOB (V.O.)"_s, u"dialogue:Hi."_s}},
        // A paste holds no title page: its key lines are body text.
        FountainElementRulesCase{"PasteKeepsKeyLines",
                                 u"Draft: X\nAuthor: Y\n\nHello there."_s,
                                 {u"action:Draft: X Author: Y"_s, u"action:Hello there."_s}},
        FountainElementRulesCase{"FileSkipsTitlePage",
                                 u"Draft: X\nAuthor: Y\n\nHello there."_s,
                                 {u"action:Hello there."_s},
                                 Source::FountainFile},
        // A first paragraph without a title-page key is the script's first element.
        FountainElementRulesCase{"TransitionFirst",
                                 u"CUT TO:\n\nINT. BEDROOM"_s,
                                 {u"transition:CUT TO:"_s, u"scene:INT. BEDROOM"_s},
                                 Source::FountainFile},
        FountainElementRulesCase{"KeyLikeLinesFirst",
                                 u"NOT A TRANSITION TO:\n\nCUT TOO:"_s,
                                 {u"transition:NOT A TRANSITION TO:"_s, u"action:CUT TOO:"_s},
                                 Source::FountainFile}),
    [](const testing::TestParamInfo<FountainElementRulesCase>& info) { return std::string(info.param.name); });

// IDs run on by one from the number passed in. Starting at 40 tells that apart from numbering that
// begins at 0 or 1 whatever the caller asks for.
TEST(FountainElementRules, NumbersFromTheStartingID)
{
    // Each of the three paragraphs gives one element. Their types are left unchecked, as only the
    // count and the IDs matter here.
    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(u"A.\n\nB.\n\nC."_s, 40);

    // Has to be an ASSERT: it ends the test before elements[2] could reach past the end of a
    // shorter list.
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[0].id(), 40);
    // The third element is two steps after the first, so 40 + 2 = 42.
    EXPECT_EQ(elements[2].id(), 42);
}

// Compares a parsed element with a hand-built one through ScreenplayElement's own operator==,
// instead of through describe(). The ID therefore takes part, and the check reaches as far as that
// operator does.
TEST(FountainElementRules, ElementsCarryNoOtherFields)
{
    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(u"INT. HOUSE - DAY"_s, 1);

    ASSERT_EQ(elements.size(), 1);
    // The expected element is given only an ID, a type and a text, so its remaining fields keep
    // whatever the constructor leaves in them. The heading is typed in capitals already, which
    // keeps upper-casing out of this test.
    EXPECT_EQ(elements[0], ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s));
}

// Holds FountainText::upper() to the results of full Unicode upper-casing, and also checks that
// text needing no change is handed back without a new buffer.
TEST(FountainText, UpperCasesAsUnicodeDoes)
{
    // Gathers the 127 characters from 1 to 0x7F, leaving out the null character. The case that
    // uses it takes its expected value from QString::toUpper(), so each ASCII character is checked
    // against Qt without being listed by hand.
    QString everyAscii;
    for (char16_t c = 1; c < 0x80; ++c)
        everyAscii.append(QChar(c));
    const struct {
        QString text;
        QString upper;
    } cases[] = {
        {QString(), QString()},
        {u"int. house - day"_s, u"INT. HOUSE - DAY"_s},
        {u"ALREADY 42 {UPPER} @[`]"_s, u"ALREADY 42 {UPPER} @[`]"_s},
        {u"az AZ `{ @["_s, u"AZ AZ `{ @["_s},
        {everyAscii, everyAscii.toUpper()},
        {u"stra\u00dfe caf\u00e9"_s, u"STRASSE CAF\u00c9"_s},
    };
    // The input is streamed into the message because GoogleTest prints only the two compared
    // results, which do not show what the text was before upper-casing. EXPECT lets the remaining
    // cases run after a failure.
    for (const auto& c : cases)
        EXPECT_EQ(FountainText::upper(c.text), c.upper) << qPrintable(c.text);
    // Nothing to change: the text itself, not a copy.
    const QString upper = u"INT. HOUSE - "_s + u"DAY"_s;
    // An equality check would pass for a copy as well; isSharedWith() asks whether both strings
    // use the same buffer. The text is joined from two pieces so that it owns an allocated buffer,
    // as a plain "_s" literal points at static data and has no shared block to compare.
    EXPECT_TRUE(FountainText::upper(upper).isSharedWith(upper));
}

} // namespace

namespace FountainLongText {

// A stretch of script whose blocks lean on the ones around them: page breaks before scene headings, dual
// dialogue reaching back to a scene heading, a cue and a parenthetical just before and after one.
const QString stretch = uR"(===

INT. HOUSE - DAY

BOB ^
Hi.

INT. YARD - NIGHT

ANN
Hello.

BOB ^
Hi.

(beat)

BRAD

EXT. ROAD - DAY

(quietly)

INT. SHED - DAY #4#

Mara waits.
She waits more.

===

.FLASHBACK

> cut to black

JO

Long wait.

INT. HALL - DAY

Action ends.
)"_s;

// Repeats the stretch as a flat list of lines, the form parseBody() takes. One copy is 42 lines,
// so 280 copies make 11760.
QStringList lines(int times)
{
    QStringList all;
    // split() keeps empty parts, so the blank lines that separate blocks survive. The newline
    // after "Action ends." also leaves an empty string as the last item. That item is the blank
    // line between two copies; without it the "===" of the next copy would sit directly under
    // "Action ends." in the same paragraph.
    const QStringList once = stretch.split(u'\n');
    for (int i = 0; i < times; ++i)
        all.append(once);
    return all;
}

} // namespace FountainLongText

// A long text is read in parts at once: it reads exactly as the same stretches read one by one, wherever
// the parts' even shares fall among the stretch's blocks.
TEST(FountainElementRules, LongTextReadsAsItsStretchesDo)
{
    // Filled in by parseBody() along with the elements. Its entries are positions in the element
    // list, which is why the loop below can move them by whole multiples of the element count.
    QList<qsizetype> onceEnds;
    const QStringList once = describe(FountainElementRules::parseBody(FountainLongText::lines(1), 1, &onceEnds));
    // The stretch has 19 blocks between blank lines, counting its two "===" lines, but 20
    // elements. The two page breaks give none, and the three cues with text under them give two
    // each: 14 + 6 = 20.
    ASSERT_EQ(onceEnds.size(), 19);
    // Checks one copy against a list written by hand first, since the loop below only compares
    // long texts with repeats of this result. The first BOB is "right" with no "left" partner
    // because a scene heading comes before him, while ANN turns "left" through the BOB who follows
    // her. "(beat)" takes the side of the speech before it; "(quietly)" has none, as a heading
    // stands in between. BRAD and JO stand over blank lines and so read as action.
    ASSERT_EQ(once,
              QStringList({u"scene:INT. HOUSE - DAY|break"_s,
                           u"character:BOB|right"_s,
                           u"dialogue:Hi.|right"_s,
                           u"scene:INT. YARD - NIGHT"_s,
                           u"character:ANN|left"_s,
                           u"dialogue:Hello.|left"_s,
                           u"character:BOB|right"_s,
                           u"dialogue:Hi.|right"_s,
                           u"parenthetical:(beat)|right"_s,
                           u"action:BRAD"_s,
                           u"scene:EXT. ROAD - DAY"_s,
                           u"parenthetical:(quietly)"_s,
                           u"scene:INT. SHED - DAY|#4"_s,
                           u"action:Mara waits. She waits more."_s,
                           u"scene:FLASHBACK|break"_s,
                           u"transition:cut to black"_s,
                           u"action:JO"_s,
                           u"action:Long wait."_s,
                           u"scene:INT. HALL - DAY"_s,
                           u"action:Action ends."_s}));

    // Each round adds 42 lines, which moves every even share to another place in the stretch. With
    // four shares, for example, the first ends after 2940 lines at 280 copies, exactly 70
    // stretches, but after 2950.5 at 281, inside one. Copies can be compared this simply because a
    // stretch starts with a page break, which marks only what follows, and ends in plain action.
    for (int times = 280; times < 300; ++times) {
        // Adds the number of copies to any failure message in this round, since the lists
        // themselves do not say which length went wrong.
        SCOPED_TRACE(times);
        // Declared inside the loop so that each round starts with an empty list and no positions
        // from a shorter text remain.
        QList<qsizetype> ends;
        // The ID starts at 7, unlike the 1 used for the single copy, so a part that numbered its
        // elements from a start of its own would be noticed.
        const QList<ScreenplayElement> elements =
            FountainElementRules::parseBody(FountainLongText::lines(times), 7, &ends);

        QStringList expected;
        QList<qsizetype> expectedEnds;
        for (int i = 0; i < times; ++i) {
            expected.append(once);
            // Copy i begins after i * 20 elements, so an end at 3 in the first copy is expected at
            // 43 in the third. For 280 copies that makes 5320 positions.
            for (const qsizetype end : onceEnds)
                expectedEnds.append(end + i * once.size());
        }
        // ASSERT stops at the first length that differs. These lists hold at least 5600 lines
        // each, and printing them for up to 20 lengths would bury the first difference.
        ASSERT_EQ(describe(elements), expected);
        ASSERT_EQ(ends, expectedEnds);
        // describe() does not show IDs, so they need a pass of their own. They must rise by one
        // across the whole text, also where two parts meet: with 280 copies the last of the 5600
        // elements has ID 7 + 5599 = 5606.
        for (qsizetype k = 0; k < elements.size(); ++k)
            ASSERT_EQ(elements[k].id(), 7 + k);
    }
}
