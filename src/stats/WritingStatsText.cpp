/*
 * Turns the figures and goals of the stats window into the strings, sizes and axis marks it shows,
 * and reads the goal fields back into numbers. The functions share no state and do not call each
 * other, but some must agree: unitWord() rounds as currentTotal() does, so that number and word
 * match, and axisValues() returns labels that the chart looks up among the labels of its points.
 */
#include "stats/WritingStatsText.h"

#include "platform/PluralText.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace WritingStatsText {

std::optional<qint64> positiveInteger(const QString& text)
{
    // Spaces and tabs, not line breaks, come off both ends.
    qsizetype begin = 0, end = text.size();
    // The category test also takes blanks beyond ASCII, such as the no-break space that often
    // comes with pasted text.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    const QString t = text.mid(begin, end - begin);
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        i = 1;
    }
    if (i == t.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0))
            return std::nullopt;
    }
    // The sign is read so that "+7" passes; "-5", "-0" and "0" are well formed but give no goal.
    if (negative || value == 0)
        return std::nullopt;
    return qint64(value);
}

QString currentTotal(const QList<WritingChartPoint>& points, WritingStatsMetric metric, const QLocale& locale)
{
    double sum = 0;
    for (const WritingChartPoint& point : points)
        sum += point.value;
    if (metric == WritingStatsMetric::time) {
        QString text = locale.toString(sum, 'f', 1);
        // At most one fraction digit: a whole number shows none.
        const QString zero = locale.decimalPoint() + locale.zeroDigit();
        // 12.0 is formatted as "12.0" and shown as "12", while 12.5 stays. The ending is built
        // from the locale's own point and zero digit, so "12,0" is cut as well.
        if (text.endsWith(zero))
            text.chop(zero.size());
        return text;
    }
    return locale.toString(qint64(std::round(sum)));
}

QString metricTitle(WritingStatsMetric metric)
{
    const QString raw = rawValue(metric);
    return raw.left(1).toUpper() + raw.mid(1);
}

QString rangeTitle(WritingStatsRange range)
{
    const QString raw = rawValue(range);
    return raw.left(1).toUpper() + raw.mid(1);
}

QString unitWord(WritingStatsMetric metric, double total)
{
    // The word follows the total as shown: minutes with one fraction digit, the others whole.
    const double shown = metric == WritingStatsMetric::time ? std::round(total * 10) / 10 : std::round(total);
    // `n` picks the word form and is not shown: 0.96 minutes shows as 1 and takes "minute", while
    // 0 takes the plural.
    const qint64 n = shown == 1 ? 1 : 2;
    switch (metric) {
    case WritingStatsMetric::words:
        return PluralText::count("word(s)", n);
    case WritingStatsMetric::pages:
        return PluralText::count("page(s)", n);
    case WritingStatsMetric::time:
        return PluralText::count("minute(s)", n);
    }
    return {};
}

std::optional<qint64> goalOf(const WritingGoals& goals, WritingStatsMetric metric)
{
    switch (metric) {
    case WritingStatsMetric::words:
        return goals.wordsPerDay;
    case WritingStatsMetric::pages:
        return goals.pagesPerDay;
    case WritingStatsMetric::time:
        return goals.minutesPerDay;
    }
    return std::nullopt;
}

QString goalBadge(qint64 goal, WritingStatsMetric metric)
{
    const char* text = metric == WritingStatsMetric::words ? "%n word(s)"
        : metric == WritingStatsMetric::pages              ? "%n page(s)"
                                                           : "%n minute(s)";
    return u"Goal: "_s + PluralText::count(text, goal) + u" / day"_s;
}

QStringList axisValues(WritingStatsRange range, const QList<WritingChartPoint>& points)
{
    if (range == WritingStatsRange::day)
        return {u"12 AM"_s, u"6 AM"_s, u"12 PM"_s, u"6 PM"_s};
    QStringList labels;
    // A month of 30 points keeps the labels at 0, 5, 10, 15, 20 and 25; week and year keep them
    // all.
    for (qsizetype i = 0; i < points.size(); ++i)
        if (range != WritingStatsRange::month || i % 5 == 0)
            labels.append(points[i].label);
    return labels;
}

ValueAxisScale valueAxisScale(double highest, WritingStatsMetric metric)
{
    // Pages come in tenths; words and minutes in wholes.
    const double smallest = metric == WritingStatsMetric::pages ? 0.1 : 1;
    // Written as a negation so that NaN lands here too. An empty chart still gets an axis: 0 to 5
    // by 1, or 0 to 0.5 by 0.1 for pages.
    if (!(highest > 0))
        return {smallest * 5, smallest};
    // For 730 words, rough is 182.5 and power 100, so factor 2 gives a step of 200 and a top of
    // 800. For 3 words the step is 1, and the top of 3 is raised to 4 to leave room over the bar.
    const double rough = highest / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    step = std::max(step, smallest);
    // Clear of float dust, so 0.30000000000000004 reads as 0.3.
    step = std::round(step / smallest) * smallest;
    double top = std::ceil(highest / step - 1e-9) * step;
    if (top <= highest)
        top += step;
    return {top, step};
}

QString streakSuffix(qint64 streak)
{
    return streak == 1 ? u"day"_s : u"days"_s;
}

int cardValuePointSize(const QString& value)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    // "Mon & Wed" has 9 characters and stays at 30; "Mon & Wed & Fri" has 15 and drops to 18.
    return count > 10 ? 18 : 30;
}

} // namespace WritingStatsText
