/*
 * Checks the estimate of pages and words that is made from the elements alone, without laying out
 * a document. An element's type gives its metrics and the characters a line holds; wrapping by
 * that count gives lines, and these with the space before each element fill pages of 54 lines.
 * ScreenplayMeasure keeps counts between calls, so its tests call stats repeatedly on one object,
 * in an order that matters: lastMeasured tells how many elements the latest call counted anew. The
 * static oneOffStats gives the fresh count to compare with.
 */
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayMeasure.h"
#include "layout/ScreenplayPagination.h"
#include "support/ScriptEditCases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ScreenplayElement element(qint64 id, const QString& type, const QString& text = u"x"_s)
{
    return ScreenplayElement(id, type, text);
}

// Each action is one line of text with one line of space before it, so n of them fill 2n of a
// page's 54 lines. The ids run up from firstID without repeats, which matters to a measure that
// finds elements by id.
QList<ScreenplayElement> actions(int count, qint64 firstID = 1)
{
    QList<ScreenplayElement> list;
    for (int i = 0; i < count; ++i)
        list.append(element(firstID + i, u"action"_s));
    return list;
}

} // namespace

TEST(ScreenplayFormatting, MetricsOfTypes)
{
    using ScreenplayFormatting::metrics;
    // The first value is the space before in lines, and the next three are the first line's
    // indent, the left margin and the width in inches. A width of 6.0 is the layout's column of
    // 432 points and, at ten characters to the inch, the 60 characters of an action line.
    const ScreenplayFormatting::ElementMetrics action{1, 0, 0, 6.0, Qt::AlignLeft};

    EXPECT_EQ(metrics(ElementType::Action), action);
    // The empty name and a capitalised one both arrive at the metrics of action.
    EXPECT_EQ(metrics(elementTypeFromName(u""_s)), action);
    EXPECT_EQ(metrics(elementTypeFromName(u"Action"_s)), action);
    EXPECT_EQ(metrics(ElementType::Parenthetical),
              (ScreenplayFormatting::ElementMetrics{0, -0.1, 1.5, 2.5, Qt::AlignLeft}));
    EXPECT_EQ(metrics(ElementType::NewAct).spaceBefore, 3);
    EXPECT_EQ(metrics(ElementType::Transition).alignment, Qt::AlignRight);
}

TEST(ScreenplayPagination, CharactersPerLine)
{
    // The layout's wrapping test fills its lines to these counts, so a change here also changes
    // where laid out lines are expected to break.
    const std::pair<QString, int> cases[] = {
        {u"action"_s, 60},     {u"character"_s, 37}, {u"parenthetical"_s, 25}, {u"dialogue"_s, 35},  {u"lyrics"_s, 35},
        {u"transition"_s, 16}, {u"centered"_s, 40},  {u"outline-2"_s, 57},     {u"outline-3"_s, 55}, {u"scene"_s, 60},
    };
    for (const auto& [type, cpl] : cases)
        EXPECT_EQ(ScreenplayPagination::charactersPerLine(elementTypeFromName(type)), cpl) << type.toStdString();
}

TEST(ScreenplayPagination, WrappedLines)
{
    struct Case {
        QString text;
        int cpl;
        int expected;
    };
    // "abcde fghij" takes 11 characters with its space, so it fits in 11 and not in 10. A word
    // longer than the line still counts as one line, 80 characters against 60, where the real
    // layout would break it. A line break at the end opens another line, CR LF is one break, and
    // empty text is one line. The emoji case has 2 + 1 + 2 = 5 characters as a reader sees them
    // and fits in 5.
    const Case cases[] = {
        {u""_s, 60, 1},
        {u"   "_s, 60, 1},
        {u"a\n\nb"_s, 60, 3},
        {u"a\r\nb"_s, 60, 2},
        {u"a\rb"_s, 60, 2},
        {u"abcde fghij"_s, 5, 2},
        {u"abcde fghij"_s, 11, 1},
        {u"abcde fghij"_s, 10, 2},
        {QString(80, u'w'), 60, 1},
        {u"a\n"_s, 60, 2},
        {u"a\tb\u00a0c"_s, 1, 3},
        // One user-perceived character per emoji and per accented letter.
        {u"\U0001F600\U0001F600 e\u0301e\u0301"_s, 5, 1},
        // Texts beyond ASCII follow the same rules.
        {u"abcd\u00e9 fghij"_s, 5, 2},
        {u"\u00e9\r\nb"_s, 60, 2},
        {u"\u00e9\n\u3000\n"_s, 60, 3},
        {u"a\u00a0b\u2003c"_s, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenplayPagination::wrappedLines(c.text, c.cpl), c.expected) << c.text.toStdString();
}

TEST(ScreenplayPagination, WordCount)
{
    EXPECT_EQ(ScreenplayPagination::wordCount(u""_s), 0);
    // A word is whatever stands between white space, so the two dashes count as one and the
    // apostrophe splits nothing. U+00A0 and U+3000 separate words as a plain space does.
    EXPECT_EQ(ScreenplayPagination::wordCount(u"  don't -- stop\r\n"_s), 3);
    EXPECT_EQ(ScreenplayPagination::wordCount(u"caf\u00e9\u00a0au\u3000lait"_s), 3);
}

TEST(ScreenplayPagination, PageCounts)
{
    // Twenty-seven actions take 54 lines and just fill a page; 28 take 56. In the last check the
    // number of lines is given, not measured: 1 + 120 = 121 lines pass two pages of 54 and make
    // three.
    QList<ScreenplayElement> fill27 = actions(27);
    QList<ScreenplayElement> fill28 = actions(28);

    EXPECT_EQ(ScreenplayPagination::pageCount({}), 1);
    EXPECT_EQ(ScreenplayPagination::pageCount(fill27), 1);
    EXPECT_EQ(ScreenplayPagination::pageCount(fill28), 2);
    EXPECT_EQ(ScreenplayPagination::pageCount(actions(1), {120}), 3);
}

TEST(ScreenplayPagination, PageRulesFromLineCounts)
{
    // 25 one-line actions use 50 lines.
    QList<ScreenplayElement> list = actions(25);
    QList<int> lines(25, 1);
    QList<ScreenplayElement> moved = list;
    moved.append(element(100, u"action"_s));
    QList<int> movedLines = lines;
    // The list of lines leaves out the space before: 50 + 1 + 9 = 60 lines pass 54, so a second
    // page is needed.
    movedLines.append(9);
    QList<ScreenplayElement> heading = actions(17);
    QList<int> headingLines(17, 2); // 51 lines
    heading.append(element(200, u"scene"_s));
    headingLines.append(1);
    // Copied before the action is added, so this script ends with its heading. Two lines of space
    // and one of text bring 51 to 54, which fills the page exactly, and there is no text after the
    // heading to keep it with.
    QList<ScreenplayElement> headingLast = heading;
    QList<int> headingLastLines = headingLines;
    heading.append(element(201, u"action"_s));
    headingLines.append(5);

    EXPECT_EQ(ScreenplayPagination::pageCount(moved, movedLines), 2);
    // 51 + 3 + 2 reaches 55: the heading starts page 2.
    EXPECT_EQ(ScreenplayPagination::pageCount(heading, headingLines), 2);
    EXPECT_EQ(ScreenplayPagination::pageCount(headingLast, headingLastLines), 1);
}

TEST(ScreenplayPagination, PageBreaksAndOmittedElements)
{
    QList<ScreenplayElement> topBreak = actions(2);
    topBreak[0].setPageBreakBefore(true);
    QList<ScreenplayElement> midBreak = actions(2);
    midBreak[1].setPageBreakBefore(true);
    QList<ScreenplayElement> omittedBreak = actions(2);
    omittedBreak[1].setPageBreakBefore(true);
    omittedBreak[1].setOmitted(true);
    QList<ScreenplayElement> omittedFill = actions(28);
    omittedFill[27].setOmitted(true);

    // An omitted element takes no part in this page count: its break starts no page, and leaving
    // out the 28th action brings the lines back to 54. The screenplay layout differs here, since
    // an omitted paragraph still starts its page there. A break before the first element adds no
    // blank page in either.
    EXPECT_EQ(ScreenplayPagination::pageCount(topBreak), 1);
    EXPECT_EQ(ScreenplayPagination::pageCount(midBreak), 2);
    EXPECT_EQ(ScreenplayPagination::pageCount(omittedBreak), 1);
    EXPECT_EQ(ScreenplayPagination::pageCount(omittedFill), 1);
}

TEST(ScreenplayMeasure, CountsWordsOfEveryElement)
{
    ScreenplayMeasure measure;
    QList<ScreenplayElement> list{element(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
                                  element(2, u"action"_s, u"  He  waits.\n"_s)};
    list[1].setOmitted(true);

    const QuirewellStats stats = measure.stats(list);

    // One page and six words: four from the heading, where the lone hyphen counts, and two from
    // the action. Being omitted does not keep the action's words out.
    EXPECT_EQ(stats, (QuirewellStats{1, 6}));
    EXPECT_EQ(measure.lastMeasured(), 2);
    EXPECT_EQ(ScreenplayMeasure::oneOffStats({}), (QuirewellStats{1, 0}));
}

TEST(ScreenplayMeasure, RemeasuresOnlyWhatChanged)
{
    ScreenplayMeasure measure;
    QList<ScreenplayElement> list = actions(5);
    measure.stats(list);

    measure.stats(list);
    EXPECT_EQ(measure.lastMeasured(), 0);

    list[2].setText(u"two words"_s);
    const QuirewellStats edited = measure.stats(list);
    EXPECT_EQ(measure.lastMeasured(), 1);
    EXPECT_EQ(edited.words, 6);

    // The swap, the two edits and the swap back leave the order as it was and two texts changed,
    // so two elements are counted again.
    list.swapItemsAt(1, 3);
    list[1].setText(u"moved one"_s);
    list[3].setText(u"moved two"_s);
    list.swapItemsAt(1, 3);
    measure.stats(list);
    EXPECT_EQ(measure.lastMeasured(), 2);

    // Moving elements without changing them costs no counting, because kept counts are found by
    // id. The total stays at 1 + 2 + 2 + 2 + 1 = 8.
    list.swapItemsAt(1, 3);
    const QuirewellStats swapped = measure.stats(list);
    EXPECT_EQ(measure.lastMeasured(), 0);
    EXPECT_EQ(swapped.words, 8);
    EXPECT_EQ(measure.words(), (QList<int>{1, 2, 2, 2, 1}));
}

TEST(ScreenplayMeasure, FlagChangesAreSeenByThePageCountOnly)
{
    ScreenplayMeasure measure;
    QList<ScreenplayElement> list = actions(2);
    measure.stats(list);

    // A page break changes neither the words nor the lines of an element, so nothing is counted
    // again, but the pages are worked out anew from the kept counts and go from 1 to 2.
    list[1].setPageBreakBefore(true);
    const QuirewellStats stats = measure.stats(list);

    EXPECT_EQ(measure.lastMeasured(), 0);
    EXPECT_EQ(stats.pages, 2);
}

TEST(ScreenplayMeasure, RepeatedIdsReuseTheFirstPosition)
{
    ScreenplayMeasure measure;
    measure.stats({element(1, u"action"_s, u"a b c"_s), element(7, u"action"_s, u"one"_s),
                   element(7, u"action"_s, u"one"_s), element(2, u"action"_s, u"z"_s)});

    // Id 7 stood twice in the script before and stands once here, with a text that has not
    // changed, so its count is reused. The new texts of 1 and 2 and the unknown id 9 make the
    // three that are counted.
    measure.stats({element(1, u"action"_s, u"changed"_s), element(7, u"action"_s, u"one"_s),
                   element(9, u"action"_s, u"new"_s), element(2, u"action"_s, u"zz"_s)});

    EXPECT_EQ(measure.lastMeasured(), 3);
    EXPECT_EQ(measure.words(), (QList<int>{1, 1, 1, 1}));
}

TEST(ScreenplayMeasure, CountsAfterEditsMatchAFreshCount)
{
    ScreenplayMeasure measure;
    QList<ScreenplayElement> list = actions(200);
    measure.stats(list);

    // Flags and text changed together in one stretch, then a paragraph split and another omitted.
    list[20].setOmitted(true);
    list[21].setText(u"A longer line now, long enough to wrap onto a second line of its own."_s);
    list[22].setPageBreakBefore(true);
    EXPECT_EQ(measure.stats(list), ScreenplayMeasure::oneOffStats(list));
    // The insertion moves the elements from 100 on by one place, so kept counts have to follow
    // them. The step after it changes a flag alone, which can move pages though no text has
    // changed.
    list.insert(100, element(500, u"scene"_s, u"INT. HOUSE"_s));
    list[150].setOmitted(true);
    EXPECT_EQ(measure.stats(list), ScreenplayMeasure::oneOffStats(list));
    list[20].setOmitted(false);
    EXPECT_EQ(measure.stats(list), ScreenplayMeasure::oneOffStats(list));
}

namespace MeasureEditCases {

// Lines long enough to wrap, so that an edit moves the page ends after it.
void lengthen(ScriptEditCases::Elements& elements, qsizetype at, int words)
{
    // Each round adds 18 characters and four words. The 200 rounds used below add 3600 characters,
    // at least 60 lines of action at 60 to a line, which is more than a page.
    QString text = elements[at].text();
    for (int i = 0; i < words; ++i)
        text += u" and then the tide"_s;
    elements[at].setText(text);
}

} // namespace MeasureEditCases

// A measure kept from edit to edit counts each version of the script as a fresh count of it does, pages
// and words, whether the edit moves the page ends after it or leaves them where they were.
TEST(ScreenplayMeasure, EachEditCountsAsAFreshCount)
{
    QList<ScriptEditCases::Edit> edits = {
        {"a dialogue near the start grown by two lines",
         [](ScriptEditCases::Elements& e) {
             MeasureEditCases::lengthen(e, ScriptEditCases::firstOfType(e, u"dialogue"_s, 3), 6);
         }},
        {"the same dialogue shrunk back",
         [](ScriptEditCases::Elements& e) {
             // The index is looked up when the edit runs, on the script as it then is. The 20
             // characters kept fit on one dialogue line of 35.
             const qsizetype at = ScriptEditCases::firstOfType(e, u"dialogue"_s, 3);
             e[at].setText(e[at].text().left(20));
         }},
        {"an action in the middle grown by a page",
         [](ScriptEditCases::Elements& e) {
             MeasureEditCases::lengthen(e, ScriptEditCases::firstOfType(e, u"action"_s, e.size() / 2), 200);
         }},
        {"a heading's next line grown",
         [](ScriptEditCases::Elements& e) {
             MeasureEditCases::lengthen(e, ScriptEditCases::firstOfType(e, u"scene"_s, e.size() / 3) + 1, 3);
         }},
        {"the last line grown", [](ScriptEditCases::Elements& e) { MeasureEditCases::lengthen(e, e.size() - 1, 30); }},
    };
    edits.append(ScriptEditCases::edits());
    // The first five edits run a second time after the shared ones, now on a script that those
    // have changed.
    edits.append(edits.mid(0, 5));
    // One measure and one script go through the whole list, so each edit builds on the ones before
    // it and the measure has earlier counts to reuse. The comparison ahead of the loop fills it
    // for the first time.
    ScreenplayMeasure measure;
    ScriptEditCases::Elements elements = ScriptEditCases::script(60);
    EXPECT_EQ(measure.stats(elements), ScreenplayMeasure::oneOffStats(elements));
    for (const ScriptEditCases::Edit& edit : std::as_const(edits)) {
        SCOPED_TRACE(edit.what);
        edit.apply(elements);
        EXPECT_EQ(measure.stats(elements), ScreenplayMeasure::oneOffStats(elements));
    }
}
