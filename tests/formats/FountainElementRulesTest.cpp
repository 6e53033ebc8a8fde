// Table tests of the Fountain element rules: what each block becomes, page breaks, dual dialogue, and
// that no line of a block is dropped.
#include "FormatsTestSupport.h"

#include "formats/fountain/FountainElementRules.h"
#include "formats/fountain/FountainText.h"
#include "formats/fountain/NativeFountainParser.h"

using FormatsTest::describe;
using Source = NativeFountainParser::Source;

namespace {

struct FountainElementRulesCase {
    const char* name;
    QString text;
    QStringList elements;
    Source source = Source::Paste;
};

void PrintTo(const FountainElementRulesCase& c, std::ostream* out)
{
    *out << c.name;
}

class FountainElementRulesTest : public testing::TestWithParam<FountainElementRulesCase> {};

TEST_P(FountainElementRulesTest, ReadsBlocks)
{
    const FountainElementRulesCase& c = GetParam();

    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(c.text, 1, c.source);

    EXPECT_EQ(describe(elements), c.elements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FountainElementRulesTest,
    testing::Values(
        FountainElementRulesCase{"EmptyText", u""_s, {}},
        FountainElementRulesCase{"OnlyATitlePage", u"Title: Big\nAuthor: Ann\n"_s, {}, Source::FountainFile},
        FountainElementRulesCase{"LoneCueTakesNextBlock", u"BOB\n\nHello."_s, {u"character:BOB"_s, u"dialogue:Hello."_s}},
        FountainElementRulesCase{"CueWithoutFollowingText", u"BOB"_s, {u"action:BOB"_s}},
        FountainElementRulesCase{"LowerCaseCue", u"Bob\nHello there."_s, {u"action:Bob Hello there."_s}},
        FountainElementRulesCase{"CueEndingInFullStop", u"MRS. SMITH.\nHi."_s, {u"action:MRS. SMITH. Hi."_s}},
        FountainElementRulesCase{"ForcedCue", u"@MRS. SMITH.\nHi."_s, {u"character:MRS. SMITH."_s, u"dialogue:Hi."_s}},
        FountainElementRulesCase{"ForcedCueUpperCased", u"@bob"_s, {u"character:BOB"_s}},
        FountainElementRulesCase{"BangLineAsCue", u"!LINE ONE\nLINE TWO"_s, {u"character:!LINE ONE"_s, u"dialogue:LINE TWO"_s}},
        // Every line of a forced action stays in it.
        FountainElementRulesCase{"ForcedActionKeepsLaterLines", u"!line one\nline two"_s, {u"action:line one line two"_s}},
        FountainElementRulesCase{"SceneUpperCased", u"int. kitchen - night"_s, {u"scene:INT. KITCHEN - NIGHT"_s}},
        FountainElementRulesCase{"SceneTakesWholeBlock", u"INT. HOUSE - DAY\nBob enters."_s, {u"scene:INT. HOUSE - DAY BOB ENTERS."_s}},
        FountainElementRulesCase{"ForcedSceneWithNumber", u".FLASHBACK #3#"_s, {u"scene:FLASHBACK|#3"_s}},
        FountainElementRulesCase{"SceneNumberSplit", u"INT. HOUSE - DAY #12A#"_s, {u"scene:INT. HOUSE - DAY|#12A"_s}},
        FountainElementRulesCase{"SceneNumberWithinOtherWhiteSpace", u"INT. HOUSE - DAY\v\v #\v 7\v#"_s, {u"scene:INT. HOUSE - DAY|#7"_s}},
        FountainElementRulesCase{"TwoDotsDoNotForce", u"...and then"_s, {u"action:..and then"_s}},
        // After the cue only the next line can be a parenthetical; the rest is one dialogue.
        FountainElementRulesCase{"ParentheticalsInsideDialogue",
             u"BRAD\n(quietly)\nHello.\n(beat)\nBye."_s,
             {u"character:BRAD"_s, u"parenthetical:(quietly)"_s, u"dialogue:Hello. (beat) Bye."_s}},
        FountainElementRulesCase{"ParentheticalAfterDialogueLine", u"BRAD\nHello.\n(beat)"_s,
             {u"character:BRAD"_s, u"dialogue:Hello. (beat)"_s}},
        FountainElementRulesCase{"TwoParentheticalsUnderCue", u"@BRAD\n(quietly)\n(beat)"_s,
             {u"character:BRAD"_s, u"parenthetical:(quietly)"_s, u"dialogue:(beat)"_s}},
        FountainElementRulesCase{"OnlyAParentheticalUnderCue", u"BRAD\n  (quietly)  "_s,
             {u"character:BRAD"_s, u"parenthetical:(quietly)"_s}},
        FountainElementRulesCase{"DialogueLinesJoinedAndCleaned", u"BRAD\n\\.45 it   was\n.late"_s,
             {u"character:BRAD"_s, u"dialogue:.45 it was .late"_s}},
        FountainElementRulesCase{"RightSideOnEveryPart", u"BRAD ^\n(quietly)\nHello.\n(beat)"_s,
             {u"character:BRAD|right"_s, u"parenthetical:(quietly)|right"_s, u"dialogue:Hello. (beat)|right"_s}},
        FountainElementRulesCase{"DualDialogue",
             u"ANN\nHello.\n\nBOB ^\nHi."_s,
             {u"character:ANN|left"_s, u"dialogue:Hello.|left"_s, u"character:BOB|right"_s, u"dialogue:Hi.|right"_s}},
        FountainElementRulesCase{"StandaloneParentheticalTakesSide",
             u"BOB ^\nHi.\n\n(beat)"_s,
             {u"character:BOB|right"_s, u"dialogue:Hi.|right"_s, u"parenthetical:(beat)|right"_s}},
        FountainElementRulesCase{"PageBreakInsideParagraph", u"A thing.\n===\nMore."_s, {u"action:A thing."_s, u"action:More.|break"_s}},
        FountainElementRulesCase{"FourEqualsInsideParagraph", u"a\n====\nb"_s, {u"action:a ==== b"_s}},
        FountainElementRulesCase{"FourEqualsAlone", u"a\n\n====\n\nb"_s, {u"action:a"_s, u"action:b|break"_s}},
        FountainElementRulesCase{"PageBreakAtEnd", u"a\n\n==="_s, {u"action:a"_s}},
        FountainElementRulesCase{"PageBreakBeforeEmptyBlocks", u"a\n\n===\n\n."_s, {u"action:a"_s}},
        FountainElementRulesCase{"PageBreakFirst", u"===\n\na"_s, {u"action:a|break"_s}},
        FountainElementRulesCase{"Centered", u"> THE END <"_s, {u"centered:THE END"_s}},
        FountainElementRulesCase{"TransitionKeepsCase", u"> cut to black"_s, {u"transition:cut to black"_s}},
        // The later lines of a transition follow it as action.
        FountainElementRulesCase{"TransitionLaterLines", u"> fade out\nslowly"_s, {u"transition:fade out"_s, u"action:slowly"_s}},
        FountainElementRulesCase{"EndsInTo", u"SMASH TO:"_s, {u"transition:SMASH TO:"_s}},
        FountainElementRulesCase{"ListedTransition", u"fade out."_s, {u"transition:FADE OUT."_s}},
        FountainElementRulesCase{"Note", u"/* old scene */"_s, {u"note:old scene"_s}},
        FountainElementRulesCase{"NoteAcrossBlankLine", u"/* spans\n\nblank */"_s, {u"note:spans"_s, u"action:blank */"_s}},
        FountainElementRulesCase{"InlineMarkupStays", u"[[reminder]] \\*star\\* *bold*"_s, {u"action:[[reminder]] *star* *bold*"_s}},
        FountainElementRulesCase{"DeepOutline", u"#### Part"_s, {u"outline-3:Part"_s}},
        FountainElementRulesCase{"OutlineLaterLines", u"#Act\nmore text"_s, {u"outline-1:Act"_s, u"action:more text"_s}},
        FountainElementRulesCase{"SummaryLaterLines", u"=Synopsis\nmore"_s, {u"summary:Synopsis more"_s}},
        FountainElementRulesCase{"Lyrics", u"~La la\nla"_s, {u"lyrics:La la la"_s}},
        // A block is one lyric: only the marker it starts with is taken off.
        FountainElementRulesCase{"LyricsOfTwoMarkedLines", u"~La la\n~la"_s, {u"lyrics:La la ~la"_s}},
        FountainElementRulesCase{"Acts", u"ACT ONE\n\nEND OF ACT ONE\n\nSEQUENCE 2"_s,
             {u"new-act:ACT ONE"_s, u"end-of-act:END OF ACT ONE"_s, u"sequence:SEQUENCE 2"_s}},
        FountainElementRulesCase{"Shot", u"close on the key"_s, {u"shot:CLOSE ON THE KEY"_s}},
        FountainElementRulesCase{"LongCueIsAction", u"ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH\n\nHi."_s,
             {u"action:ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGH"_s, u"action:Hi."_s}},
        FountainElementRulesCase{"CueWithExtension", u"BOB (V.O.)\nHi."_s, {u"character:BOB (V.O.)"_s, u"dialogue:Hi."_s}},
        // A paste holds no title page: its key lines are body text.
        FountainElementRulesCase{"PasteKeepsKeyLines", u"Draft: X\nAuthor: Y\n\nHello there."_s,
             {u"action:Draft: X Author: Y"_s, u"action:Hello there."_s}},
        FountainElementRulesCase{"FileSkipsTitlePage", u"Draft: X\nAuthor: Y\n\nHello there."_s, {u"action:Hello there."_s},
             Source::FountainFile}),
    [](const testing::TestParamInfo<FountainElementRulesCase>& info) { return std::string(info.param.name); });

TEST(FountainElementRules, NumbersFromTheStartingID)
{
    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(u"A.\n\nB.\n\nC."_s, 40);

    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[0].id(), 40);
    EXPECT_EQ(elements[2].id(), 42);
}

TEST(FountainElementRules, ElementsCarryNoOtherFields)
{
    const QList<ScreenplayElement> elements = NativeFountainParser::parseElements(u"INT. HOUSE - DAY"_s, 1);

    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(elements[0], ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s));
}

TEST(FountainText, UpperCasesAsUnicodeDoes)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(FountainText::upper(c.text), c.upper) << qPrintable(c.text);
    // Nothing to change: the text itself, not a copy.
    const QString upper = u"INT. HOUSE - "_s + u"DAY"_s;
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

QStringList lines(int times)
{
    QStringList all;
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
    QList<qsizetype> onceEnds;
    const QStringList once = describe(FountainElementRules::parseBody(FountainLongText::lines(1), 1, &onceEnds));
    ASSERT_EQ(onceEnds.size(), 19);
    ASSERT_EQ(once, QStringList({u"scene:INT. HOUSE - DAY|break"_s, u"character:BOB|right"_s, u"dialogue:Hi.|right"_s,
                                 u"scene:INT. YARD - NIGHT"_s, u"character:ANN|left"_s, u"dialogue:Hello.|left"_s,
                                 u"character:BOB|right"_s, u"dialogue:Hi.|right"_s, u"parenthetical:(beat)|right"_s,
                                 u"dialogue:BRAD|right"_s, u"scene:EXT. ROAD - DAY"_s, u"parenthetical:(quietly)"_s,
                                 u"scene:INT. SHED - DAY|#4"_s, u"action:Mara waits. She waits more."_s,
                                 u"scene:FLASHBACK|break"_s, u"transition:cut to black"_s, u"character:JO"_s,
                                 u"dialogue:Long wait."_s, u"scene:INT. HALL - DAY"_s, u"action:Action ends."_s}));

    for (int times = 280; times < 300; ++times) {
        SCOPED_TRACE(times);
        QList<qsizetype> ends;
        const QList<ScreenplayElement> elements =
            FountainElementRules::parseBody(FountainLongText::lines(times), 7, &ends);

        QStringList expected;
        QList<qsizetype> expectedEnds;
        for (int i = 0; i < times; ++i) {
            expected.append(once);
            for (const qsizetype end : onceEnds)
                expectedEnds.append(end + i * once.size());
        }
        ASSERT_EQ(describe(elements), expected);
        ASSERT_EQ(ends, expectedEnds);
        for (qsizetype k = 0; k < elements.size(); ++k)
            ASSERT_EQ(elements[k].id(), 7 + k);
    }
}
