// The Writing Stats window's rules: the goal fields' parse, totals, badges and axis labels.
#include "stats/WritingStatsText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace WritingStatsText;

namespace {

// Checks the small functions that turn numbers into the window's texts and the window's input into
// numbers. The cases are mostly tables of input and expected output, run either as separate
// parameterised tests or in a loop that adds the input to a failure's message. Rounding ties
// several of them together: a total is rounded for display, its unit word follows the rounded
// number, and the value axis picks round steps above the highest bar.
struct ParseCase {
    QString text;
    std::optional<qint64> result;
};

class GoalParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(GoalParseTest, PositiveIntegersOnly)
{
    EXPECT_EQ(positiveInteger(GetParam().text), GetParam().result) << GetParam().text.toStdString();
}

// Spaces and tabs around the number are dropped, but a line break is refused. One leading plus is
// allowed; separators, fractions, inner spaces and digits other than 0 to 9 are not. Zero counts
// as no goal. The largest 64-bit value is accepted and the next one up gives no value instead of
// wrapping round.
INSTANTIATE_TEST_SUITE_P(Table, GoalParseTest,
                         testing::Values(ParseCase{u"12"_s, 12}, ParseCase{u" \t12  "_s, 12}, ParseCase{u"+12"_s, 12},
                                         ParseCase{u"+7"_s, 7}, ParseCase{u""_s, std::nullopt},
                                         ParseCase{u"   "_s, std::nullopt}, ParseCase{u"0"_s, std::nullopt},
                                         ParseCase{u"-5"_s, std::nullopt}, ParseCase{u"-0"_s, std::nullopt},
                                         ParseCase{u"1,000"_s, std::nullopt}, ParseCase{u"1.5"_s, std::nullopt},
                                         ParseCase{u"12a"_s, std::nullopt}, ParseCase{u"1 2"_s, std::nullopt},
                                         ParseCase{u"٣"_s, std::nullopt}, ParseCase{u"+"_s, std::nullopt},
                                         ParseCase{u"12\n"_s, std::nullopt},
                                         ParseCase{u"9223372036854775807"_s, 9223372036854775807LL},
                                         ParseCase{u"9223372036854775808"_s, std::nullopt}));

TEST(WritingStatsTextTest, Totals)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The sum is 12.25, which goes up to 12.3; rounding halves to the even digit would give 12.2.
    // A whole total such as 30 is shown without a decimal.
    EXPECT_EQ(currentTotal({{u"a"_s, 12}, {u"b"_s, 0.25}}, WritingStatsMetric::time, en), u"12.3"_s);
    EXPECT_EQ(currentTotal({{u"a"_s, 30}}, WritingStatsMetric::time, en), u"30"_s);
    EXPECT_EQ(currentTotal({{u"a"_s, 0.5}}, WritingStatsMetric::time, en), u"0.5"_s);
    EXPECT_EQ(currentTotal({{u"a"_s, 1000}, {u"b"_s, 234}}, WritingStatsMetric::words, en), u"1,234"_s);
    EXPECT_EQ(currentTotal({}, WritingStatsMetric::pages, en), u"0"_s);
}

// Only a count of one takes the singular; zero takes the plural like the larger numbers.
TEST(WritingStatsTextTest, GoalBadgesAndTheTotalsUnitFollowTheCount)
{
    const struct {
        WritingStatsMetric metric;
        qint64 goal;
        QString badge;
    } badges[] = {
        {WritingStatsMetric::pages, 0, u"Goal: 0 pages / day"_s},
        {WritingStatsMetric::pages, 1, u"Goal: 1 page / day"_s},
        {WritingStatsMetric::pages, 2, u"Goal: 2 pages / day"_s},
        {WritingStatsMetric::words, 0, u"Goal: 0 words / day"_s},
        {WritingStatsMetric::words, 1, u"Goal: 1 word / day"_s},
        {WritingStatsMetric::words, 2, u"Goal: 2 words / day"_s},
        {WritingStatsMetric::time, 0, u"Goal: 0 minutes / day"_s},
        {WritingStatsMetric::time, 1, u"Goal: 1 minute / day"_s},
        {WritingStatsMetric::time, 2, u"Goal: 2 minutes / day"_s},
    };
    for (const auto& test : badges)
        EXPECT_EQ(goalBadge(test.goal, test.metric), test.badge) << test.goal;

    // The word after the total as it is shown: 0.96 minutes shows as 1, 1.04 pages as 1, 0.5 minutes as 0.5.
    const struct {
        WritingStatsMetric metric;
        double total;
        QString unit;
    } units[] = {
        {WritingStatsMetric::pages, 0, u"pages"_s},    {WritingStatsMetric::pages, 1, u"page"_s},
        {WritingStatsMetric::pages, 2, u"pages"_s},    {WritingStatsMetric::pages, 1.04, u"page"_s},
        {WritingStatsMetric::words, 0, u"words"_s},    {WritingStatsMetric::words, 1, u"word"_s},
        {WritingStatsMetric::words, 2, u"words"_s},    {WritingStatsMetric::time, 0, u"minutes"_s},
        {WritingStatsMetric::time, 1, u"minute"_s},    {WritingStatsMetric::time, 2, u"minutes"_s},
        {WritingStatsMetric::time, 0.96, u"minute"_s}, {WritingStatsMetric::time, 0.5, u"minutes"_s},
        {WritingStatsMetric::time, 1.2, u"minutes"_s},
    };
    // The unit is chosen after rounding to the one decimal that is shown, so a raw 0.96 cannot
    // appear as "1 minutes". A total of 1.2 keeps its decimal and takes the plural.
    for (const auto& test : units)
        EXPECT_EQ(unitWord(test.metric, test.total), test.unit) << test.total;
}

TEST(WritingStatsTextTest, BadgesAxesAndCards)
{
    // The goal is written without a group separator, unlike the totals, where 1234 appears as
    // 1,234.
    EXPECT_EQ(goalBadge(1500, WritingStatsMetric::words), u"Goal: 1500 words / day"_s);
    EXPECT_EQ(goalBadge(45, WritingStatsMetric::time), u"Goal: 45 minutes / day"_s);
    EXPECT_EQ(metricTitle(WritingStatsMetric::time), u"Time"_s);
    // The day's labels are fixed and do not come from the points, so an empty list is enough here.
    EXPECT_EQ(axisValues(WritingStatsRange::day, {}), (QStringList{u"12 AM"_s, u"6 AM"_s, u"12 PM"_s, u"6 PM"_s}));
    QList<WritingChartPoint> month;
    for (int d = 1; d <= 30; ++d)
        month.append({QString::number(d), 0});
    // The month shows each fifth label from the first, so 30 points give indexes 0, 5, 10, 15, 20
    // and 25, that is the days 1 to 26.
    EXPECT_EQ(axisValues(WritingStatsRange::month, month),
              (QStringList{u"1"_s, u"6"_s, u"11"_s, u"16"_s, u"21"_s, u"26"_s}));
    EXPECT_EQ(streakSuffix(1), u"day"_s);
    EXPECT_EQ(streakSuffix(0), u"days"_s);
    EXPECT_EQ(cardValuePointSize(u"Tue & Thu"_s), 30);
    // The longer text gets the smaller type: 16 characters at 18 points, against 9 characters at
    // 30.
    EXPECT_EQ(cardValuePointSize(u"11–12am, 11–12pm"_s), 18);
}

} // namespace

// The top is a multiple of the step and lies above the highest value: 1200 words with steps of 500
// give 1500, and 3 words go to 4 instead of ending level with the bar. Pages may have steps of
// 0.1, but words and minutes have steps of at least 1. A highest value of 0 still gets a real
// range, as an axis from 0 to 0 could not be drawn.
TEST(WritingStatsTextTest, TheValueAxisStepsAreRoundAndWholeButForPages)
{
    const struct {
        double highest;
        WritingStatsMetric metric;
        double top;
        double step;
    } cases[] = {
        {0.25, WritingStatsMetric::pages, 0.3, 0.1}, // was 0 … 0.2875
        {16.75, WritingStatsMetric::words, 20, 5},   // was 0 … 19.2625
        {0.4, WritingStatsMetric::time, 1, 1},       // never a fraction of a minute
        {3, WritingStatsMetric::words, 4, 1},        // the top stands clear of the highest bar
        {1200, WritingStatsMetric::words, 1500, 500}, {3.2, WritingStatsMetric::pages, 4, 1},
        {0, WritingStatsMetric::words, 5, 1}, // nothing written yet
        {0, WritingStatsMetric::pages, 0.5, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        const ValueAxisScale scale = valueAxisScale(c.highest, c.metric);
        EXPECT_DOUBLE_EQ(scale.top, c.top);
        EXPECT_DOUBLE_EQ(scale.step, c.step);
        // There is one tick more than there are steps, because 0 has its own: 1500 / 500 gives 4.
        // Rounding matters, as 0.3 / 0.1 comes out just under 3 in floating point and cutting it
        // off would lose a tick.
        EXPECT_EQ(scale.tickCount(), int(std::lround(c.top / c.step)) + 1);
    }
}
