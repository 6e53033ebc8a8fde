#include "navigator/ScreenplayAnalysisMemo.h"

#include "support/ScriptEditCases.h"

#include <QObject>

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

// A letter anywhere but in a note changes the last analysis around it; a heading that comes or goes, or a
// letter in a note, gathers the whole again. Either way the analysis is the whole script's.
TEST(ScreenplayAnalysisMemoTest, ALetterChangesTheAnalysisAroundIt)
{
    ScriptEditCases::Elements elements = ScriptEditCases::script(40);
    ScreenplayAnalysisMemo memo;
    memo.analyze(elements);
    const struct {
        const char* type;
        bool patched;
    } cases[] = {{"action", true}, {"dialogue", true},  {"parenthetical", true},
                 {"scene", true},  {"character", true}, {"note", false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.type);
        const qsizetype typed =
            ScriptEditCases::firstOfType(elements, QString::fromLatin1(each.type), elements.size() / 2);
        ASSERT_EQ(elements[typed].typeName(), QString::fromLatin1(each.type));
        elements[typed].setText(elements[typed].text() + u"s"_s);
        EXPECT_EQ(memo.analyze(elements), NativeScreenplayAnalysis::analyze(elements));
        EXPECT_EQ(memo.lastPatched(), each.patched);
    }
    const qsizetype action = ScriptEditCases::firstOfType(elements, u"action"_s, elements.size() / 3);
    elements[action].setTypeName(u"scene"_s);
    EXPECT_EQ(memo.analyze(elements), NativeScreenplayAnalysis::analyze(elements));
    EXPECT_FALSE(memo.lastPatched()) << "a new heading";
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

// One analyzer for each document: the window's and the navigator's ask the same one, and the second to
// ask for a list gets the analysis the first was given.
TEST(ScreenplayAnalysisMemoTest, EachDocumentHasOneAnalyzer)
{
    QObject document;
    QObject other;
    const auto window = ScreenplayAnalysisMemo::analyzerFor(document);
    const auto navigator = ScreenplayAnalysisMemo::analyzerFor(document);
    const auto elsewhere = ScreenplayAnalysisMemo::analyzerFor(other);
    ScriptEditCases::Elements elements = ScriptEditCases::script(12);
    const auto first = window(elements);
    EXPECT_EQ(navigator(elements).get(), first.get());
    EXPECT_NE(elsewhere(elements).get(), first.get());
    elements[3].setText(elements[3].text() + u"x"_s);
    const auto typed = navigator(elements);
    EXPECT_EQ(window(elements).get(), typed.get());
    EXPECT_EQ(*typed, NativeScreenplayAnalysis::analyze(elements));
}
