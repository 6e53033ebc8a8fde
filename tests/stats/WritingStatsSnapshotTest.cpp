// Streaks, peaks and chart series in a fixed zone and locale.
#include "stats/WritingStatsSnapshot.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Feeds hand-made samples to the snapshot and checks the streaks, the peak texts and the chart
// buckets that come out. Samples and the present moment are both given as Berlin wall-clock times,
// and the same zone and locale are passed to each calculation, so the results do not depend on the
// machine's settings or on the day the tests run. Some tests go through of(), which works out
// streaks and peaks from a history; others fill a snapshot by hand and test chartPoints() alone.
const QTimeZone berlin("Europe/Berlin");
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Turns a Berlin wall-clock time into the number a sample stores as its date, so the tests can
// name days and hours directly.
double at(int year, int month, int day, int hour, int minute = 0)
{
    return WritingStatsDate::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), berlin));
}

QDateTime now(int year, int month, int day, int hour = 15)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), berlin);
}

WritingDocumentHistory history(std::initializer_list<WritingActivitySample> samples)
{
    WritingDocumentHistory h;
    h.samples = samples;
    return h;
}

TEST(WritingStatsSnapshotTest, EmptyHistory)
{
    const auto s = WritingStatsSnapshot::of({}, now(2026, 3, 10), berlin, english);

    EXPECT_EQ(s.currentStreak, 0);
    EXPECT_EQ(s.longestStreak, 0);
    EXPECT_EQ(s.peakDays, u"—"_s);
    EXPECT_EQ(s.peakTimes, u"—"_s);
    EXPECT_EQ(
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::day, now(2026, 3, 10), berlin, english).size(), 24);
    EXPECT_EQ(
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::week, now(2026, 3, 10), berlin, english).size(), 7);
    // A month has one bucket for each day of the calendar month, hence the move to February 2026
    // and its 28 days.
    EXPECT_EQ(
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::month, now(2026, 2, 10), berlin, english).size(),
        28);
    EXPECT_EQ(
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::year, now(2026, 3, 10), berlin, english).size(),
        12);
}

TEST(WritingStatsSnapshotTest, StreaksHaveNoGraceDay)
{
    const auto today = history({{at(2026, 3, 9, 10), 5, 0, 0}, {at(2026, 3, 10, 10), 5, 0, 0}});
    // The last writing was yesterday, so the current streak is already 0 on the 10th, while the
    // two days still count as the longest.
    const auto notToday = history({{at(2026, 3, 8, 10), 5, 0, 0}, {at(2026, 3, 9, 10), 5, 0, 0}});

    EXPECT_EQ(WritingStatsSnapshot::of(today, now(2026, 3, 10), berlin, english).currentStreak, 2);
    const auto s = WritingStatsSnapshot::of(notToday, now(2026, 3, 10), berlin, english);
    EXPECT_EQ(s.currentStreak, 0);
    EXPECT_EQ(s.longestStreak, 2);
}

// 1, 2 and 3 March make the streak of 3, the third through pages alone. 4 March has only active
// time and breaks it; if time counted, the run would reach 5 March and be 5 days long.
TEST(WritingStatsSnapshotTest, LongestStreakRestartsAfterAGapAndTimeOnlyDaysBreakIt)
{
    const auto h = history({{at(2026, 3, 1, 10), 1, 0, 0},
                            {at(2026, 3, 2, 10), 1, 0, 0},
                            {at(2026, 3, 3, 10), 0, 1, 0},
                            {at(2026, 3, 4, 10), 0, 0, 300},
                            {at(2026, 3, 5, 10), 1, 0, 0},
                            {at(2026, 3, 10, 10), 1, 0, 0}});

    EXPECT_EQ(WritingStatsSnapshot::of(h, now(2026, 3, 20), berlin, english).longestStreak, 3);
}

// Monday and Wednesday have 100 words each and are named together, while Tuesday's 50 and
// Thursday's 10 are left out. By hour, 11:30 and 11:05 add up to 150 and 23:10 gives 100, so the
// second hour is listed although it does not tie with the first.
TEST(WritingStatsSnapshotTest, PeakDaysAndTimes)
{
    // 2026-03-09 is a Monday, 03-11 a Wednesday.
    const auto h = history({{at(2026, 3, 9, 11, 30), 100, 0, 0},
                            {at(2026, 3, 11, 23, 10), 100, 0, 0},
                            {at(2026, 3, 10, 11, 5), 50, 0, 0},
                            {at(2026, 3, 12, 9, 0), 10, 0, 0}});

    const auto s = WritingStatsSnapshot::of(h, now(2026, 3, 12), berlin, english);

    EXPECT_EQ(s.peakDays, u"Mon & Wed"_s);
    EXPECT_EQ(s.peakTimes, u"11–12am, 11–12pm"_s);
    // Five active seconds without words or pages are enough to give a peak day, and a single day
    // stands without a joining sign.
    EXPECT_EQ(
        WritingStatsSnapshot::of(history({{at(2026, 3, 9, 0), 0, 0, 5}}), now(2026, 3, 12), berlin, english).peakDays,
        u"Mon"_s);
}

TEST(WritingStatsSnapshotTest, HourLabels)
{
    // The am or pm belongs to the hour the span starts in, and both midnight and noon are written
    // as 12.
    EXPECT_EQ(WritingStatsSnapshot::hourLabel(0), u"12–1am"_s);
    EXPECT_EQ(WritingStatsSnapshot::hourLabel(9), u"9–10am"_s);
    EXPECT_EQ(WritingStatsSnapshot::hourLabel(12), u"12–1pm"_s);
    EXPECT_EQ(WritingStatsSnapshot::hourLabel(13), u"1–2pm"_s);
}

TEST(WritingStatsSnapshotTest, ASampleOnABoundaryCountsInBothBuckets)
{
    // Midnight between Monday 9 and Tuesday 10 March, 13:00 on Tuesday, midnight of 1 April, and 90 s of
    // writing inside Tuesday.
    const WritingStatsSnapshot s{0,
                                 0,
                                 {},
                                 {},
                                 {{at(2026, 3, 10, 0), 7, 0, 0},
                                  {at(2026, 3, 10, 13), 3, 0, 0},
                                  {at(2026, 4, 1, 0), 5, 0, 0},
                                  {at(2026, 3, 10, 12, 30), 0, 0, 90}}};

    // The week ends with today, Thursday 12 March, at index 6, which puts Monday at 3 and Tuesday
    // at 4. Tuesday gets 7 from its opening midnight and 3 from 13:00, and Monday gets the same 7
    // because it ends at that midnight.
    const auto week =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::week, now(2026, 3, 12), berlin, english);
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week[3], (WritingChartPoint{u"Mon"_s, 7}));
    EXPECT_EQ(week[4], (WritingChartPoint{u"Tue"_s, 10}));
    EXPECT_EQ(week[5], (WritingChartPoint{u"Wed"_s, 0}));
    EXPECT_EQ(week[6].label, u"Thu"_s);

    const auto day =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::day, now(2026, 3, 10), berlin, english);
    ASSERT_EQ(day.size(), 24);
    EXPECT_EQ(day[0].value, 7); // midnight opens the day's first hour
    // 13:00 closes the noon hour and opens the next, so both show 3. The 12:30 sample lies in the
    // noon hour too but holds no words.
    EXPECT_EQ(day[12], (WritingChartPoint{u"12 PM"_s, 3}));
    EXPECT_EQ(day[13], (WritingChartPoint{u"1 PM"_s, 3}));
    EXPECT_EQ(day[14].value, 0);

    const auto month =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::month, now(2026, 3, 12), berlin, english);
    ASSERT_EQ(month.size(), 31);
    EXPECT_EQ(month[8].value, 7);  // 9 March ends at the sample
    EXPECT_EQ(month[9].value, 10); // 10 March begins with it
    EXPECT_EQ(month[30].value, 5); // 31 March ends at 1 April's midnight

    const auto year =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::year, now(2026, 3, 12), berlin, english);
    // March is 7 + 3 + 5 = 15, as the midnight that opens April also closes March.
    EXPECT_EQ(year[2], (WritingChartPoint{u"Mar"_s, 15}));
    EXPECT_EQ(year[3], (WritingChartPoint{u"Apr"_s, 5}));

    const auto time =
        s.chartPoints(WritingStatsMetric::time, WritingStatsRange::week, now(2026, 3, 12), berlin, english);
    // The time chart is in minutes: 90 s become 1.5.
    EXPECT_DOUBLE_EQ(time[4].value, 1.5);
    EXPECT_DOUBLE_EQ(time[3].value, 0);
}

// In Berlin 29 March 2026 has 23 hours and 25 October has 25. Buckets follow the wall clock: 03:30
// is only two and a half hours after midnight on the spring day, so counting elapsed hours would
// put the sample in bucket 2 instead of 3.
TEST(WritingStatsSnapshotTest, DaylightSavingDaysKeep24Buckets)
{
    const WritingStatsSnapshot s{0, 0, {}, {}, {{at(2026, 3, 29, 3, 30), 4, 0, 0}}};

    const auto spring =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::day, now(2026, 3, 29), berlin, english);
    const auto autumn =
        s.chartPoints(WritingStatsMetric::words, WritingStatsRange::day, now(2026, 10, 25), berlin, english);

    ASSERT_EQ(spring.size(), 24);
    EXPECT_EQ(autumn.size(), 24);
    EXPECT_EQ(spring[0].label, u"12 AM"_s);
    EXPECT_EQ(spring[13].label, u"1 PM"_s);
    EXPECT_EQ(spring[3].value, 4); // 03:30 lies in the 3 AM hour
}

TEST(WritingStatsSnapshotTest, MonthAndYearLabels)
{
    const WritingStatsSnapshot s;

    const auto month =
        s.chartPoints(WritingStatsMetric::pages, WritingStatsRange::month, now(2026, 4, 2), berlin, english);
    const auto year =
        s.chartPoints(WritingStatsMetric::pages, WritingStatsRange::year, now(2026, 4, 2), berlin, english);

    EXPECT_EQ(month.size(), 30);
    EXPECT_EQ(month[0].label, u"1"_s);
    EXPECT_EQ(year[0].label, u"Jan"_s);
    EXPECT_EQ(year[11].label, u"Dec"_s);
}

} // namespace
