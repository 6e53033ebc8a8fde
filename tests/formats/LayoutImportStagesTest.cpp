// The stages of the layout recognition: lines, spacing, blocks, margins, levels, scene numbers, title and
// classification.
#include "FormatsTestSupport.h"

#include "formats/layout/LayoutImportStages.h"

using namespace LayoutImportStages;
using NativeLayoutImport::Item;
using NativeLayoutImport::Page;

namespace {

Item item(const QString& text, double x, double y, double width = -1)
{
    return Item{text, x, y, width < 0 ? 7.2 * text.size() : width, std::nullopt, std::nullopt};
}

QStringList texts(const QList<Line>& lines)
{
    QStringList out;
    for (const Line& line : lines)
        out.append(line.text);
    return out;
}

// Builds a line directly, so that the later stages can be tested without running lines(). The
// right edge follows from 7.2 points per character. Tests set the line count, alignment or style
// hint afterwards where they need one.
Line line(const QString& text, double x, double y, int page = 0)
{
    Line made;
    made.page = page;
    made.x = x;
    made.right = x + 7.2 * text.size();
    made.y = y;
    made.text = text;
    return made;
}

TEST(LayoutLines, EmptyPagesGiveNoLines)
{
    EXPECT_TRUE(lines(Page{612, 792, {}}, 0).isEmpty());
    // Items that hold only white space or a line break must not open a row, or blank lines would
    // reach the later stages.
    EXPECT_TRUE(lines(Page{612, 792, {item(u"  "_s, 10, 10), item(u"\n"_s, 30, 10)}}, 0).isEmpty());
}

// A gap of 1.5 joins without a space ("EXT" ends at 120, "." starts at 121.5), and 1.75 puts a
// space in between. A gap of 18.0 still joins, but 18.125 starts a new line on the same row. The
// coordinates are exact in binary, so the limits are met without rounding error. The first line
// ends where "far" does, at 175.25 + 10 = 185.25.
TEST(LayoutLines, JoinsItemsOfARow)
{
    // Gaps of 1.5, 1.75, 18.0 and 18.125 points.
    const Page page{612,
                    792,
                    {item(u"EXT"_s, 100, 700, 20), item(u"."_s, 121.5, 700, 4), item(u"BEACH"_s, 127.25, 700, 30),
                     item(u"far"_s, 175.25, 700, 10), item(u"away"_s, 203.375, 700, 20)}};

    const QList<Line> made = lines(page, 3);

    EXPECT_EQ(texts(made), (QStringList{u"EXT. BEACH far"_s, u"away"_s}));
    EXPECT_EQ(made[0].page, 3);
    EXPECT_EQ(made[0].x, 100);
    EXPECT_EQ(made[0].right, 185.25);
    EXPECT_EQ(made[1].y, 700);
}

TEST(LayoutLines, RowKeysStayWhereTheyWereMade)
{
    const Page page{612,
                    792,
                    {item(u"b"_s, 200, 700), item(u"a"_s, 100, 701.5), item(u"c"_s, 300, 703), item(u"low"_s, 100, 600),
                     item(u"d"_s, 400, 702)}};

    const QList<Line> made = lines(page, 0);

    EXPECT_EQ(texts(made), (QStringList{u"c"_s, u"a"_s, u"b"_s, u"d"_s, u"low"_s}));
    // The line of "a" reports the row's 700, not the item's own 701.5.
    EXPECT_EQ(made[1].y, 700);
}

// NaN compares false with everything, so such an item needs a defined place. It joins the row made
// first, and if it comes first itself it opens a row which stays on top and which later items do
// not join.
TEST(LayoutLines, AnItemWithoutAPlaceJoinsTheFirstRow)
{
    const Page first{612, 792, {item(u"a"_s, 100, 700), item(u"b"_s, 200, 600), item(u"nan"_s, 300, qQNaN())}};
    const Page only{612, 792, {item(u"nan"_s, 100, qQNaN()), item(u"b"_s, 200, 600), item(u"c"_s, 300, 500)}};

    EXPECT_EQ(texts(lines(first, 0)), (QStringList{u"a"_s, u"nan"_s, u"b"_s}));
    EXPECT_EQ(texts(lines(only, 0)), (QStringList{u"nan"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(lines(only, 0).size(), 3);
}

TEST(LayoutLines, TypicalLineHeight)
{
    // Lines from index secondPageFrom on lie on page 1. The default of 1000 is beyond the lists
    // used here, so they stay on one page.
    const auto height = [](const QList<double>& ys, int secondPageFrom = 1000) {
        QList<Line> list;
        for (qsizetype i = 0; i < ys.size(); ++i)
            list.append(line(u"x"_s, 0, ys[i], i >= secondPageFrom ? 1 : 0));
        return typicalLineHeight(list);
    };

    // Gaps of 7.4 and 16.6 are both outside the accepted range, which leaves the fallback of 12.
    // The next check shows that 16.4 is still accepted and counts as 16.
    EXPECT_EQ(height({100, 92.6, 76}), 12.0);
    EXPECT_EQ(height({100, 83.6}), 16.0);
    // The gaps are 12, 13, 12 and 13; in a tie the smaller one wins.
    EXPECT_EQ(height({100, 88, 75, 63, 50}), 12.0);
    // The step from 76 to 500 crosses a page and is not a gap. That leaves 12 twice against 10
    // once.
    EXPECT_EQ(height({100, 88, 76, 500, 490}, 3), 12.0);
    EXPECT_EQ(height({100, 76, 52}), 12.0);
    EXPECT_EQ(height({100, 90, 80, 69}), 10.0);
}

TEST(LayoutLines, MostCommon)
{
    EXPECT_EQ(mostCommon({1.03, 1.06, 1.49}), 1.05);
    EXPECT_EQ(mostCommon({1.02, 1.04}), 1.0);
    EXPECT_EQ(mostCommon({2.0, 1.0}), 1.0);
    EXPECT_EQ(mostCommon({-0.03}), -0.05);
    EXPECT_EQ(mostCommon({}), std::nullopt);
}

// With a line height of 12, "very)" joins although it is indented by 6, because the parenthesis is
// still open. "Then" has the same indent after the parenthesis has closed, so it stays apart, and
// "far" is 9 points off, too much even for an open one. "one" is followed by a line higher up,
// which starts a new block. A block with a style hint still takes in the plain line below it.
TEST(LayoutBlocks, JoinsLinesOfAParagraph)
{
    Line hinted = line(u"hinted"_s, 100, 64);
    hinted.styleHint = u"action"_s;
    const QList<Line> page{line(u"(quietly,"_s, 200, 100),
                           line(u"very)"_s, 206, 88),
                           line(u"Then"_s, 206, 76),
                           line(u"(open"_s, 200, 40),
                           line(u"far"_s, 209, 28),
                           line(u"one"_s, 100, 100 - 200),
                           hinted,
                           line(u"joins"_s, 100, 52)};

    const QList<Line> made = blocks(page, 12);

    EXPECT_EQ(texts(made),
              (QStringList{u"(quietly, very)"_s, u"Then"_s, u"(open"_s, u"far"_s, u"one"_s, u"hinted joins"_s}));
    EXPECT_EQ(made[0].lines, 2);
    // A joined block carries the y of its last line, so the next gap is measured from there.
    EXPECT_EQ(made[0].y, 88);
    EXPECT_EQ(page[0].lines, 1);
}

// Paragraphs 24 points apart must not make 24 the typical height, or neighbours with the same
// indent would merge. That gap is not counted, the height falls back to 12, and 24 is then too far
// to join.
TEST(LayoutBlocks, WordParagraphsNeverJoin)
{
    const QList<Line> page{line(u"One"_s, 100, 700), line(u"Two"_s, 100, 676)};

    EXPECT_EQ(blocks(page, typicalLineHeight(page)).size(), 2);
}

// The headings sort to 108, 108, 110 and 126, and the upper of the two middle values is taken, so
// one stray indent does not shift the margin. Without headings, other text counts and bare numbers
// such as "12" do not. If there are only numbers, they are used after all, and no lines give 0.
TEST(LayoutMargin, MiddleSceneHeading)
{
    EXPECT_EQ(actionMargin({line(u"INT. A"_s, 108, 1), line(u"INT. B"_s, 126, 1), line(u"EXT. C"_s, 108, 1),
                            line(u"int. d"_s, 110, 1), line(u"far left"_s, 20, 1)}),
              110);
    EXPECT_EQ(actionMargin({line(u"EXT. A"_s, 90, 1)}), 90);
    EXPECT_EQ(actionMargin({line(u"12"_s, 50, 1), line(u"text"_s, 100, 1)}), 100);
    EXPECT_EQ(actionMargin({line(u"12"_s, 50, 1), line(u"13A"_s, 60, 1)}), 50);
    EXPECT_EQ(actionMargin({}), 0);
}

TEST(LayoutPatterns, SceneHeading)
{
    EXPECT_TRUE(isSceneHeading(u"int. kitchen - day"_s));
    EXPECT_TRUE(isSceneHeading(u"I/E. CAR"_s));
    EXPECT_FALSE(isSceneHeading(u"INTERIOR KITCHEN"_s));
    EXPECT_FALSE(isSceneHeading(u"INT KITCHEN"_s));
}

// Levels are distances from the margin in inches, ordered dialogue, parenthetical, character: 72 /
// 72 = 1.0, 108 / 72 = 1.5 and 151.2 / 72 = 2.1. "JOHN. (V.O.)" at 200 points is no cue, since its
// name ends in a period.
TEST(LayoutLevels, LearnsFromCuesAndDialogue)
{
    const double m = 100;
    const QList<Line> script{
        line(u"JOHN (V.O.)"_s, m + 151.2, 700), line(u"(beat)"_s, m + 108, 688), line(u"Hello."_s, m + 72, 676),
        line(u"MARY"_s, m + 151.2, 640),        line(u"Hi."_s, m + 72, 628),     line(u"JOHN. (V.O.)"_s, m + 200, 600)};

    const Levels levels = learnLevels(script, m);

    EXPECT_EQ(levels, (Levels{1.0, 1.5, 2.1}));
}

// The levels must increase from dialogue to character. A parenthetical at 180 / 72 = 2.5 lies
// beyond the cue at 2.0, so only that level returns to 1.5. Dialogue at 158.4 / 72 = 2.2 lies
// beyond the cue too, and then all three return to their defaults, the cue's 2.0 included.
TEST(LayoutLevels, FallsBackWhenOutOfOrder)
{
    const double m = 100;
    const QList<Line> parentheticalTooFar{line(u"JOHN"_s, m + 144, 700), line(u"(beat)"_s, m + 180, 688),
                                          line(u"Hello."_s, m + 72, 676)};
    const QList<Line> dialogueTooFar{line(u"JOHN"_s, m + 144, 700), line(u"Hello."_s, m + 158.4, 688)};

    EXPECT_EQ(learnLevels(parentheticalTooFar, m), (Levels{1.0, 1.5, 2.0}));
    EXPECT_EQ(learnLevels(dialogueTooFar, m), (Levels{1.0, 1.5, 2.1}));
}

// Each refused line leaves the character level at its default of 2.1, where an accepted cue at 144
// points would give 2.0. Refused are 41 characters, a name ending in a period, capitals outside A
// to Z, two joined lines and an indent of only 57 points. The last check shows that periods inside
// the brackets do no harm.
TEST(LayoutLevels, CueTestRefusals)
{
    const double m = 100;
    Line twoLines = line(u"JOHN"_s, m + 144, 700);
    twoLines.lines = 2;
    for (const Line& cue :
         {line(u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJA"_s, m + 144, 700), line(u"JOHN. (V.O.)"_s, m + 144, 700),
          line(u"JOHN."_s, m + 144, 700), line(u"ÉÈ"_s, m + 144, 700), twoLines, line(u"JOHN"_s, m + 57, 700)}) {
        EXPECT_EQ(learnLevels({cue}, m).character, 2.1) << cue.text.toStdString();
    }
    EXPECT_EQ(learnLevels({line(u"JOHN (V.O.)"_s, m + 144, 700)}, m).character, 2.0);
}

// "12A." is one point off the heading's row and still belongs to it; its period is dropped. "7"
// stands left of the margin with no heading beside it and disappears. The "12" to the right of a
// heading is removed without becoming its number, while "13", on a row without a heading, stays as
// text.
TEST(LayoutSceneNumbers, MovesLeftNumbersToHeadings)
{
    const double m = 108;
    const QList<Line> page{line(u"INT. HOUSE - DAY"_s, m, 700), line(u"12A."_s, m - 36, 701),
                           line(u"7"_s, m - 36, 600),           line(u"EXT. YARD"_s, m, 500),
                           line(u"12"_s, m + 400, 500),         line(u"13"_s, m + 400, 400),
                           line(u"1."_s, m + 250, 300)};

    const QList<Line> kept = stripSceneNumbers(page, m);

    EXPECT_EQ(texts(kept), (QStringList{u"INT. HOUSE - DAY"_s, u"EXT. YARD"_s, u"13"_s, u"1."_s}));
    EXPECT_EQ(kept[0].sceneNumber, u"12A"_s);
    EXPECT_EQ(kept[1].sceneNumber, std::nullopt);
}

// Both headings are 1.5 points from "5", so list order decides and only the first gets it. On the
// row of "6", the word "at" comes first but is passed over for INT. LOFT.
TEST(LayoutSceneNumbers, TheFirstLineOnTheRowTakesTheNumber)
{
    const double m = 108;
    const QList<Line> page{line(u"5"_s, m - 36, 700),      line(u"EXT. FIELD"_s, m, 701.5),
                           line(u"INT. BARN"_s, m, 698.5), line(u"6"_s, m - 36, 400),
                           line(u"at"_s, m - 20, 400),     line(u"INT. LOFT"_s, m + 300, 399)};

    const QList<Line> kept = stripSceneNumbers(page, m);

    EXPECT_EQ(texts(kept), (QStringList{u"EXT. FIELD"_s, u"INT. BARN"_s, u"at"_s, u"INT. LOFT"_s}));
    EXPECT_EQ(kept[0].sceneNumber, u"5"_s);
    EXPECT_EQ(kept[1].sceneNumber, std::nullopt);
    EXPECT_EQ(kept[3].sceneNumber, u"6"_s);
}

// A line is centred if its middle is near the page's, here 306, or if its alignment says so, as
// for the line at x 72. The greatest y wins, whatever the list order: 600, then 550, then 500.
TEST(LayoutTitle, HighestCentredLine)
{
    const Page page{612, 792, {}};
    Line written = line(u"Written by"_s, 270, 500);
    written.right = 342;
    Line title = line(u"LAST LIGHT AT PIER NINE"_s, 220, 600);
    title.right = 392;
    Line aligned = line(u"left but centred by Word"_s, 72, 550);
    aligned.align = NativeLayoutImport::Align::Center;

    EXPECT_EQ(titleFrom({written, title, aligned}, page), u"LAST LIGHT AT PIER NINE"_s);
    EXPECT_EQ(titleFrom({aligned, written}, page), u"left but centred by Word"_s);
    EXPECT_EQ(titleFrom({line(u"Contact"_s, 72, 100)}, page), std::nullopt);
}

// One row of the classification table. The distance from the margin is in inches, and name becomes
// part of the test's name, so it must be unique and made of letters and digits. The trailing
// fields have defaults, so that rows which depend on position alone can leave them out.
struct ClassifyCase {
    const char* name;
    QString text;
    double relative;
    std::optional<ElementType> previous;
    Classification expected;
    int lines = 1;
    std::optional<NativeLayoutImport::AlignWord> align = std::nullopt;
    std::optional<QString> styleHint = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassifyCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const ClassifyCase& c, std::ostream* out)
{
    *out << c.name;
}

class LayoutClassifyTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(LayoutClassifyTest, Classifies)
{
    const ClassifyCase& c = GetParam();
    // The block's own x stays 0, because classify gets the distance as a separate argument.
    Line block = line(c.text, 0, 0);
    block.lines = c.lines;
    block.align = c.align;
    block.styleHint = c.styleHint;

    const Classification kind = classify(block, c.relative, c.previous, Levels{});

    EXPECT_EQ(kind.type, c.expected.type);
    EXPECT_EQ(kind.sure, c.expected.sure);
}

const std::optional<ElementType> none;
const ElementType character = ElementType::Character;

// A style hint beats position. Heading text counts as a scene only near the margin; at 2.0 it is a
// cue. Otherwise the nearest level decides, and 1.25, halfway between 1.0 and 1.5, goes to
// dialogue. Lower case at the cue level cannot be a cue, so the previous element decides and the
// result is unsure. The same holds for "(beat)" at the dialogue level: after a cue it is an unsure
// parenthetical, after dialogue it is dialogue. One line of capitals far right is an unsure
// transition, but two lines are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutClassifyTest,
    testing::Values(
        ClassifyCase{"StyleHint", u"anything"_s, 3.0, none, {ElementType::Shot, true}, 1, std::nullopt, u"shot"_s},
        ClassifyCase{"Heading", u"EXT. BEACH - NIGHT"_s, 0.0, none, {ElementType::Scene, true}},
        ClassifyCase{"IndentedHeading", u"EXT. BEACH - NIGHT"_s, 2.0, none, {ElementType::Character, true}},
        ClassifyCase{"LowerCaseHeading", u"int. kitchen"_s, 0.0, none, {ElementType::Scene, true}},
        ClassifyCase{"RightTransition", u"CUT TO:"_s, 4.5, none, {ElementType::Transition, true}},
        ClassifyCase{"IndentedTransition", u"CUT TO:"_s, 1.0, none, {ElementType::Transition, false}},
        ClassifyCase{"FadeIn", u"FADE IN:"_s, 0.0, none, {ElementType::Transition, true}},
        ClassifyCase{"RightHandCapitals", u"THE END"_s, 3.2, none, {ElementType::Transition, false}},
        ClassifyCase{"RightHandTwoLines", u"THE END"_s, 3.2, none, {ElementType::Character, true}, 2},
        ClassifyCase{"AlignedRight",
                     u"THE END"_s,
                     0.0,
                     none,
                     {ElementType::Transition, false},
                     1,
                     NativeLayoutImport::Align::Right},
        ClassifyCase{"AlignedRightLowerCase",
                     u"the end"_s,
                     0.0,
                     none,
                     {ElementType::Action, true},
                     1,
                     NativeLayoutImport::Align::Right},
        ClassifyCase{"AlignedCentre",
                     u"An intertitle"_s,
                     1.0,
                     none,
                     {ElementType::Centered, true},
                     1,
                     NativeLayoutImport::Align::Center},
        ClassifyCase{"Action", u"He waits."_s, 0.4, none, {ElementType::Action, true}},
        ClassifyCase{"Character", u"MARA"_s, 2.1, none, {ElementType::Character, true}},
        ClassifyCase{"LowerCaseAfterCue", u"well then"_s, 2.1, character, {ElementType::Dialogue, false}},
        ClassifyCase{"LowerCaseAfterAction", u"well then"_s, 2.1, ElementType::Action, {ElementType::Action, false}},
        ClassifyCase{"Parenthetical", u"(beat)"_s, 1.5, none, {ElementType::Parenthetical, true}},
        ClassifyCase{"ParentheticalLevelWithoutParen", u"beat"_s, 1.5, none, {ElementType::Dialogue, false}},
        ClassifyCase{"ParenAtDialogueAfterCue", u"(beat)"_s, 1.0, character, {ElementType::Parenthetical, false}},
        ClassifyCase{
            "ParenAtDialogueAfterDialogue", u"(beat)"_s, 1.0, ElementType::Dialogue, {ElementType::Dialogue, true}},
        ClassifyCase{"EqualDistances", u"hm"_s, 1.25, ElementType::Dialogue, {ElementType::Dialogue, true}},
        ClassifyCase{"FirstBlockDialogue", u"Hello."_s, 1.0, none, {ElementType::Dialogue, false}}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

} // namespace
