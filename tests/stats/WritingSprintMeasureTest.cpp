/*
 * Holds a measure that is kept between counts to the results of a full recount. Each test feeds
 * one WritingSprintMeasure successive versions of the same script, so a mistake in what it carries
 * over from an earlier version would show as a difference from WritingSprintCounting::measure. Two
 * of the tests also check lastRead(), the number of elements the latest count had to read.
 */
#include "stats/sprint/WritingSprintCounting.h"
#include "stats/sprint/WritingSprintMeasure.h"

#include "support/ScriptEditCases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each edit of the table in turn, on one measure: every version counts as a fresh count of it does.
TEST(WritingSprintMeasureTest, EveryEditCountsAsTheWholeScriptDoes)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(60);
    WritingSprintMeasure measure;
    ASSERT_EQ(measure.measure(elements), WritingSprintCounting::measure(elements));
    for (const ScriptEditCases::Edit& edit : ScriptEditCases::edits()) {
        SCOPED_TRACE(edit.what);
        // The edits pile up on the same list; none starts from the first script again.
        edit.apply(elements);
        const WritingSprintStats whole = WritingSprintCounting::measure(elements);
        EXPECT_EQ(measure.measure(elements), whole);
        // Nothing has changed since the count before, so the same result must come back with no
        // element read.
        EXPECT_EQ(measure.measure(elements), whole);
        EXPECT_EQ(measure.lastRead(), 0);
    }
}

// Omission and page breaks change what is counted without a change of text.
TEST(WritingSprintMeasureTest, OmittingAndBreakingPagesAreReadAsChanges)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(60);
    WritingSprintMeasure measure;
    const WritingSprintStats before = measure.measure(elements);
    for (qsizetype i = 0; i < elements.size(); i += 3)
        elements[i].setPageBreakBefore(true);
    const WritingSprintStats broken = measure.measure(elements);
    EXPECT_GT(broken.pages, before.pages);
    EXPECT_EQ(broken, WritingSprintCounting::measure(elements));
    for (qsizetype i = 0; i < elements.size(); i += 2)
        elements[i].setOmitted(true);
    const WritingSprintStats omitted = measure.measure(elements);
    EXPECT_LT(omitted.words, broken.words);
    EXPECT_EQ(omitted, WritingSprintCounting::measure(elements));
}

TEST(WritingSprintMeasureTest, ALetterReadsTheTypedElementAlone)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(40);
    WritingSprintMeasure measure;
    // The result isn't needed; this first count gives the measure a version to compare the edit
    // with, so that the next one reads a single element.
    measure.measure(elements);
    const qsizetype typed = ScriptEditCases::firstOfType(elements, u"action"_s, elements.size() / 2);
    elements[typed].setText(elements[typed].text() + u" more"_s);
    EXPECT_EQ(measure.measure(elements), WritingSprintCounting::measure(elements));
    EXPECT_EQ(measure.lastRead(), 1);
}
