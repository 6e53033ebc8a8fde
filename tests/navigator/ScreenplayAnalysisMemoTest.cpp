#include "navigator/ScreenplayAnalysisMemo.h"

#include "support/ScriptEditCases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each edit of the table in turn, on one memo: every version analyses as a fresh analysis of it does.
TEST(ScreenplayAnalysisMemoTest, EveryEditAnalysesAsTheWholeScriptDoes)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(40);
    ScreenplayAnalysisMemo memo;
    ASSERT_EQ(memo.analyze(elements), NativeScreenplayAnalysis::analyze(elements));
    for (const ScriptEditCases::Edit& edit : ScriptEditCases::edits()) {
        SCOPED_TRACE(edit.what);
        edit.apply(elements);
        const NativeScreenplayAnalysis whole = NativeScreenplayAnalysis::analyze(elements);
        EXPECT_EQ(memo.analyze(elements), whole);
        // The same list again reads nothing and changes nothing.
        EXPECT_EQ(memo.analyze(elements), whole);
        EXPECT_EQ(memo.lastRead(), 0);
    }
}

TEST(ScreenplayAnalysisMemoTest, ALetterReadsTheTypedElementAlone)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(40);
    ScreenplayAnalysisMemo memo;
    memo.analyze(elements);
    EXPECT_EQ(memo.lastRead(), elements.size());
    const qsizetype typed = ScriptEditCases::firstOfType(elements, u"dialogue"_s, elements.size() / 2);
    elements[typed].setText(elements[typed].text() + u"s"_s);
    memo.analyze(elements);
    EXPECT_EQ(memo.lastRead(), 1);
}

// The form the document's metrics take keeps its memo between calls; two of them keep their own.
TEST(ScreenplayAnalysisMemoTest, EachSharedAnalyzerFollowsItsOwnScript)
{
    const auto first = ScreenplayAnalysisMemo::sharedAnalyzer();
    const auto second = ScreenplayAnalysisMemo::sharedAnalyzer();
    ScriptEditCases::Elements one = ScriptEditCases::script(12);
    const ScriptEditCases::Elements other = ScriptEditCases::script(5);
    EXPECT_EQ(*first(one), NativeScreenplayAnalysis::analyze(one));
    EXPECT_EQ(*second(other), NativeScreenplayAnalysis::analyze(other));
    for (const ScriptEditCases::Edit& edit : ScriptEditCases::edits()) {
        SCOPED_TRACE(edit.what);
        edit.apply(one);
        EXPECT_EQ(*first(one), NativeScreenplayAnalysis::analyze(one));
    }
    EXPECT_EQ(*second(other), NativeScreenplayAnalysis::analyze(other));
}
