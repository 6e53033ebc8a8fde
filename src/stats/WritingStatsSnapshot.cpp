/*
 * Works out the statistics shown for one script from its recorded samples: streaks, busiest
 * weekdays and hours, and the points of a chart. of() makes a single pass to collect active days
 * and word totals, then derives the texts and streaks from them. chartPoints() later sums the
 * samples kept in the snapshot over time buckets built for the chosen range. Days and hours are
 * taken in the zone passed in, so both calls need the same zone to agree.
 */
#include "stats/WritingStatsSnapshot.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QDateTime local(double seconds, const QTimeZone& zone)
{
    return WritingStatsDate::toDateTime(seconds).toTimeZone(zone);
}

// 1 is Sunday, as calendars number weekdays; Qt counts from Monday.
int weekdayNumber(const QDate& date)
{
    // Sunday is 7 in Qt: 7 % 7 + 1 = 1. Monday gives 1 % 7 + 1 = 2 and Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

bool isActive(const WritingActivitySample& sample)
{
    // Time alone doesn't make a day active, though its seconds still count in the time chart.
    return sample.words >= 1 || sample.pages >= 1;
}

// Names the two keys with the highest totals, or fewer if there are fewer. Equal totals go by the
// smaller key, so the answer is stable: {2: 300, 4: 300, 6: 500} gives 6, then 2.
template<typename Key> QStringList topTwo(const QMap<Key, qint64>& totals, const std::function<QString(Key)>& name)
{
    QList<std::pair<Key, qint64>> pairs;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        pairs.append({it.key(), it.value()});
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    QStringList names;
    for (qsizetype i = 0; i < pairs.size() && i < 2; ++i)
        names.append(name(pairs[i].first));
    return names;
}

// The label on the axis and the span of time whose samples are added up under it.
struct Bucket {
    QString label;
    QDateTime start;
    QDateTime end;
};

QString hourAxisLabel(int hour)
{
    if (hour == 0)
        return u"12 AM"_s;
    if (hour < 12)
        return QString::number(hour) + u" AM"_s;
    if (hour == 12)
        return u"12 PM"_s;
    return QString::number(hour - 12) + u" PM"_s;
}

QList<Bucket> buckets(WritingStatsRange range, const QDateTime& now, const QTimeZone& zone, const QLocale& locale)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<Bucket> out;
    switch (range) {
    case WritingStatsRange::day:
        for (int hour = 0; hour < 24; ++hour) {
            QDateTime start(today, QTime(hour, 0), zone);
            // An hour the clock skips starts at the next time that exists: an hour after the one before.
            if (!start.isValid())
                start = out.isEmpty() ? today.startOfDay(zone) : out.last().start.addSecs(3600);
            if (!start.isValid())
                continue;
            out.append({hourAxisLabel(hour), start, start.addSecs(3600)});
        }
        break;
    case WritingStatsRange::week:
        // Seven days ending with today, not the calendar week. Each day ends where the next one
        // starts, so a day of 23 or 25 hours at a clock change is covered exactly.
        for (int back = 6; back >= 0; --back) {
            const QDate day = today.addDays(-back);
            out.append({locale.toString(day, u"ddd"_s), day.startOfDay(zone), day.addDays(1).startOfDay(zone)});
        }
        break;
    case WritingStatsRange::month: {
        const QDate first(today.year(), today.month(), 1);
        // The whole calendar month, so days still to come get buckets too.
        for (int i = 0; i < today.daysInMonth(); ++i) {
            const QDate day = first.addDays(i);
            out.append({locale.toString(day.day()), day.startOfDay(zone), day.addDays(1).startOfDay(zone)});
        }
        break;
    }
    case WritingStatsRange::year: {
        const QDate first(today.year(), 1, 1);
        for (int i = 0; i < 12; ++i) {
            const QDate month = first.addMonths(i);
            out.append({locale.toString(month, u"MMM"_s), month.startOfDay(zone), month.addMonths(1).startOfDay(zone)});
        }
        break;
    }
    }
    return out;
}

} // namespace

QString WritingStatsSnapshot::hourLabel(int hour)
{
    if (hour == 0)
        return u"12–1am"_s;
    if (hour < 12)
        return u"%1–%2am"_s.arg(hour).arg(hour + 1);
    if (hour == 12)
        return u"12–1pm"_s;
    // Hour 15 gives "3–4pm": 15 - 12 and 15 - 11.
    return u"%1–%2pm"_s.arg(hour - 12).arg(hour - 11);
}

WritingStatsSnapshot WritingStatsSnapshot::of(const WritingDocumentHistory& history, const QDateTime& now,
                                              const QTimeZone& zone, const QLocale& locale)
{
    WritingStatsSnapshot snapshot;
    // Kept so that chartPoints() needs no access to the history.
    snapshot.samples = history.samples;

    QSet<QDate> activeDays;
    QMap<int, qint64> byWeekday;
    QMap<int, qint64> byHour;
    for (const WritingActivitySample& sample : history.samples) {
        const QDateTime at = local(sample.date, zone);
        if (isActive(sample))
            activeDays.insert(at.date());
        byWeekday[weekdayNumber(at.date())] += sample.words;
        byHour[at.time().hour()] += sample.words;
    }

    QDate cursor = now.toTimeZone(zone).date();
    // Counts back from today and stops at the first day without activity. With activity on the
    // 3rd, 4th and 5th the streak is 3 on the 5th, and 0 on the 6th until something is written.
    while (activeDays.contains(cursor)) {
        ++snapshot.currentStreak;
        cursor = cursor.addDays(-1);
    }

    QList<QDate> sorted(activeDays.cbegin(), activeDays.cend());
    // A set has no order, and the run below compares neighbours.
    std::sort(sorted.begin(), sorted.end());
    qint64 run = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // A gap starts again at 1: the days 1, 2, 3, 7, 8 give runs of 1, 2, 3, 1, 2, so the
        // longest is 3.
        run = i > 0 && sorted[i - 1].daysTo(sorted[i]) == 1 ? run + 1 : 1;
        snapshot.longestStreak = std::max(snapshot.longestStreak, run);
    }

    const QStringList days = topTwo<int>(byWeekday, [&locale](int weekday) {
        // Qt's day names count from Monday (1); Sunday is 7.
        const int qtDay = weekday == 1 ? 7 : weekday - 1;
        return locale.dayName(qtDay, QLocale::ShortFormat);
    });
    // The dash stands for a history with no samples.
    snapshot.peakDays = days.isEmpty() ? u"—"_s : days.join(u" & "_s);
    const QStringList hours = topTwo<int>(byHour, [](int hour) { return hourLabel(hour); });
    snapshot.peakTimes = hours.isEmpty() ? u"—"_s : hours.join(u", "_s);
    return snapshot;
}

QList<WritingChartPoint> WritingStatsSnapshot::chartPoints(WritingStatsMetric metric, WritingStatsRange range,
                                                           const QDateTime& now, const QTimeZone& zone,
                                                           const QLocale& locale) const
{
    QList<WritingChartPoint> points;
    for (const Bucket& bucket : buckets(range, now, zone, locale)) {
        // Bucket limits are converted to the samples' own unit, so the loop compares plain
        // numbers.
        const double start = WritingStatsDate::fromDateTime(bucket.start);
        const double end = WritingStatsDate::fromDateTime(bucket.end);
        double value = 0;
        for (const WritingActivitySample& sample : samples) {
            // Both ends belong to the bucket: a sample stamped on a boundary counts in both neighbours.
            if (sample.date < start || sample.date > end)
                continue;
            switch (metric) {
            case WritingStatsMetric::words:
                value += double(sample.words);
                break;
            case WritingStatsMetric::pages:
                value += double(sample.pages);
                break;
            case WritingStatsMetric::time:
                // The chart shows minutes: 90 active seconds add 1.5.
                value += sample.activeSeconds / 60.0;
                break;
            }
        }
        // A bucket without samples still adds a zero point, which keeps its place on the axis.
        points.append({bucket.label, value});
    }
    return points;
}
