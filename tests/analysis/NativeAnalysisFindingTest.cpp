// Findings: grouping, ids, details, order; keys and run comparison.
#include "analysis/NativeAnalysisFinding.h"

#include "model/ScreenplayElement.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeAnalysis;

namespace {

ScreenplayElement element(qint64 id, const QString& type, const QString& text)
{
    return ScreenplayElement(id, type, text);
}

// The fields the table test compares: group and severity are left out, so a change in either does
// not show there. The printed form omits elementIDs, so two rows that differ only in their ids
// print alike in a failure message.
struct Row {
    QString id;
    QList<qint64> elementIDs;
    QString title;
    QString detail;

    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << row.id.toStdString() << " " << row.title.toStdString() << " / " << row.detail.toStdString();
    }
};

QList<Row> rows(const QList<Finding>& findings)
{
    QList<Row> out;
    for (const Finding& f : findings)
        out.append({f.id, f.elementIDs, f.title, f.detail});
    return out;
}

TEST(NativeAnalysisFindingTest, EmptyScriptHasNoFindings)
{
    EXPECT_TRUE(structural({}, false).isEmpty());
    EXPECT_TRUE(structural({}, true).isEmpty());
}

TEST(NativeAnalysisFindingTest, FixtureScriptGivesItsTable)
{
    // Each element is chosen for one outcome. Headings 10 and 16 have no prefix, and 14 has one
    // but no space after it, so all three are reported. Heading 15 is lower case and passes. Cue
    // 12 is followed by action instead of dialogue, and action 11 is empty.
    const QList<ScreenplayElement> elements{
        element(10, u"scene"_s, u"KITCHEN"_s),        element(11, u"action"_s, u""_s),
        element(12, u"character"_s, u"ANN"_s),        element(13, u"action"_s, u"She leaves."_s),
        element(14, u"scene"_s, u"INT.HALL - DAY"_s), element(15, u"scene"_s, u"int. hall - day"_s),
        element(16, u"scene"_s, u"garden"_s),
    };

    // An id is group, rule and the slug of the message, without the "Found in" sentence. The slug
    // is cut at 48 characters, which is why the first id ends in "dialogue-or". The cue row leads
    // although element 12 comes after 10 and 11, so position alone does not set the order. The
    // other two follow by first element, 10 before 11.
    const QList<Row> expected{
        {u"format:character-block-break:character-cues-should-be-followed-by-dialogue-or"_s,
         {12},
         u"Cue without dialogue"_s,
         u"Character cues should be followed by dialogue or a parenthetical. Found in 1 place."_s},
        {u"format:scene-heading-shape:scene-headings-should-start-with-int-ext-int-ext"_s,
         {10, 14, 16},
         u"Scene heading formatting"_s,
         u"Scene headings should start with INT., EXT., INT./EXT., or I/E. Found in 3 places."_s},
        {u"format:empty-element:action-elements-should-not-be-empty"_s,
         {11},
         u"Empty screenplay element"_s,
         u"Action elements should not be empty. Found in 1 place."_s},
    };
    EXPECT_EQ(rows(structural(elements, false)), expected);
}

TEST(NativeAnalysisFindingTest, ContinuityFindingsAreNotesAfterFormat)
{
    const QList<ScreenplayElement> elements{
        element(1, u"scene"_s, u"INT. KITCHEN - DAY"_s),    element(2, u"action"_s, u"x"_s),
        element(3, u"scene"_s, u"INT. KITCHEN. - NIGHT"_s), element(4, u"dialogue"_s, u"Hi."_s),
        element(5, u"scene"_s, u"INT. Kitchen - DAY"_s),
    };

    const QList<Finding> off = structural(elements, false);
    const QList<Finding> on = structural(elements, true);

    for (const Finding& f : off)
        EXPECT_EQ(f.group, Group::format);
    // Without this the loop below could pass with no continuity finding at all, since its else
    // branch would not run.
    ASSERT_GT(on.size(), off.size());
    for (qsizetype i = 0; i < on.size(); ++i) {
        // Turning the flag on may only append: the format findings stay equal and in the same
        // places.
        if (i < off.size())
            EXPECT_EQ(on[i], off[i]);
        else
            EXPECT_TRUE(on[i].group == Group::continuity && on[i].severity == Severity::note);
    }
}

TEST(NativeAnalysisFindingTest, RepeatedIdRanksByFirstOccurrence)
{
    // Two warnings of one group and severity: the one whose element comes first leads, even though its id
    // also appears at the end of the script.
    const QList<ScreenplayElement> elements{
        element(7, u"transition"_s, u"dissolve"_s),
        element(8, u"scene"_s, u"nowhere"_s),
        element(7, u"action"_s, u"x"_s),
    };

    // Id 7 stands at positions 0 and 2, the heading at 1. If the later occurrence replaced the
    // earlier one, id 7 would rank at 2 and the heading would lead.
    const QList<Finding> findings = structural(elements, false);

    ASSERT_EQ(findings.size(), 2);
    EXPECT_TRUE(findings[0].id.startsWith(u"format:transition-shape:"_s));
    EXPECT_TRUE(findings[1].id.startsWith(u"format:scene-heading-shape:"_s));
}

TEST(NativeAnalysisFindingTest, ErrorsComeBeforeWarningsWhereverTheyAre)
{
    // The warning belongs to the first element and the error to the second, so sorting by position
    // alone would give the opposite order.
    const QList<ScreenplayElement> elements{element(1, u"scene"_s, u"nowhere"_s), element(2, u"dialogue"_s, u"Hi"_s)};

    const QList<Finding> findings = structural(elements, false);

    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].severity, Severity::error);
    EXPECT_EQ(findings[1].severity, Severity::warning);
}

TEST(NativeAnalysisFindingTest, SlugRules)
{
    // The full message would go on with "or-i-e"; the limit of 48 characters cuts it after the
    // second "ext".
    EXPECT_EQ(slug(u"Scene headings should start with INT., EXT., INT./EXT., or I/E."_s),
              u"scene-headings-should-start-with-int-ext-int-ext"_s);
    EXPECT_EQ(slug(u"Scene headings should start with INT., EXT., INT./EXT., or I/E."_s).size(), 48);
    EXPECT_EQ(slug(u"--A  b--"_s), u"a-b"_s);
    // Letters outside ASCII are dropped, not folded to a plain "e".
    EXPECT_EQ(slug(u"ÉTÉ"_s), u"t"_s);
}

TEST(NativeAnalysisFindingTest, KeysAreOrderIndependent)
{
    // Ids sort as numbers, since as text 12 would come before 3, and a repeated id is kept.
    EXPECT_EQ(findingKey({u"pacing"_s, u"clarity"_s}, {12, 3, 3}), u"clarity+pacing|3,3,12"_s);
    EXPECT_EQ(findingKey({u"b"_s, u"a"_s}, {3, 1}), u"a+b|1,3"_s);
    // The separator stays even when both parts are empty.
    EXPECT_EQ(findingKey({}, {}), u"|"_s);
    EXPECT_EQ(findingKey({u"x"_s}, {-2, 5}), findingKey({u"x"_s}, {5, -2}));
    EXPECT_EQ(findingKey({u"x"_s}, {-2, 5}), u"x|-2,5"_s);
}

TEST(NativeAnalysisFindingTest, CompareRunsTable)
{
    const KeyedFinding a{{u"pacing"_s}, {1}}, b{{u"theme"_s}, {2}}, c{{u"arc"_s}, {3}};

    EXPECT_EQ(compareRuns({a, b}, {a, b}), (RunComparison{0, 2, {}}));
    // A repeated finding counts once: a appears twice, yet the total is 2.
    EXPECT_EQ(compareRuns({a, b, a}, {}), (RunComparison{2, 0, {}}));
    // The first number counts keys found only in the first list (c), the second those in both (a),
    // and the list names those only in the second (b).
    EXPECT_EQ(compareRuns({a, c}, {a, b}), (RunComparison{1, 1, {u"theme|2"_s}}));
}

TEST(NativeAnalysisFindingTest, StatesRoundTripAndSettle)
{
    for (FindingState state : allFindingStates)
        EXPECT_EQ(findingStateFromRawValue(rawValue(state)), state);
    // Raw values match exactly, so a capital letter gives no state.
    EXPECT_FALSE(findingStateFromRawValue(u"Open"_s));
    EXPECT_FALSE(isSettled(FindingState::open));
    EXPECT_FALSE(isSettled(FindingState::working));
    EXPECT_TRUE(isSettled(FindingState::done));
    EXPECT_TRUE(isSettled(FindingState::dismissed));
}

} // namespace
