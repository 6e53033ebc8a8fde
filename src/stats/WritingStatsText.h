#pragma once

#include "stats/WritingStatsHistory.h"
#include "stats/WritingStatsSnapshot.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

// The rules of what the Writing Stats window shows: totals, units, goals, axis labels and the goal fields'
// parse. Pure, so tests read them without a window.
namespace WritingStatsText {

// "12", "  +7\t" give 12 and 7; blank, 0 or less, "1,000", "1.5", "1 2", non-ASCII digits and values past
// 64 bits give nothing.
std::optional<qint64> positiveInteger(const QString& text);

// Minutes with at most one fraction digit; words and pages rounded, grouped as the locale groups them.
QString currentTotal(const QList<WritingChartPoint>& points, WritingStatsMetric metric,
                     const QLocale& locale = QLocale());

QString metricTitle(WritingStatsMetric metric); // Words, Pages, Time
QString rangeTitle(WritingStatsRange range);    // Day, Week, Month, Year
// "words", "pages", "minutes"; "word", "page", "minute" after a total that shows as 1.
QString unitWord(WritingStatsMetric metric, double total);
std::optional<qint64> goalOf(const WritingGoals& goals, WritingStatsMetric metric);
// "Goal: 500 words / day".
QString goalBadge(qint64 goal, WritingStatsMetric metric);
QStringList axisValues(WritingStatsRange range, const QList<WritingChartPoint>& points);
QString streakSuffix(qint64 streak); // day or days

// The value axis of the chart: marks from 0 to `top` every `step`, a round step (1, 2 or 5 times a power of
// ten, a whole number except for pages) that gives about four marks above the highest value.
struct ValueAxisScale {
    double top = 1;
    double step = 1;
    int tickCount() const { return int(std::lround(top / step)) + 1; }
};
ValueAxisScale valueAxisScale(double highest, WritingStatsMetric metric);
// 30 points, or 18 for a value longer than 10 characters as the reader counts them.
int cardValuePointSize(const QString& value);

} // namespace WritingStatsText
