/*
 * Thins out a script's versions by giving each a bucket key from its age and keeping one version
 * per key. The versions are walked newest first, so the first to claim a key is the one that
 * stays. Nothing is deleted here; the caller gets the ids to keep.
 */
#include "recovery/ScreenplayVersionPruning.h"

#include "recovery/ScreenplayCalendar.h"
#include "recovery/ScreenplayVersion.h"

#include <algorithm>

namespace ScreenplayVersionPruning {

QString bucketKey(const ScreenplayVersion& version, const QDateTime& now, const ScreenplayCalendar& calendar)
{
    // Whole milliseconds, so that "exactly an hour old" is exact; a version from the future is young.
    const qint64 ageMillis = now.toMSecsSinceEpoch() - version.createdAt.toMSecsSinceEpoch();
    // An age of 3,599,999 ms still gets a key of its own, while 3,600,000 ms moves on to the next
    // tests.
    if (ageMillis < keepAllSeconds * 1000)
        return QStringLiteral("all-") + version.id;
    // This must precede the hour and day tests, or set-aside versions would share buckets with
    // ordinary ones.
    if (ageMillis < dailySeconds * 1000 && ScreenplayVersion::isSetAside(version.kind))
        return QStringLiteral("set-aside-") + version.id;
    // Hours are counted in universal time; days and weeks follow the calendar.
    if (ageMillis < hourlySeconds * 1000)
        return QStringLiteral("hour-") + QString::number(version.createdAt.toMSecsSinceEpoch() / 1000 / 3600);
    if (ageMillis < dailySeconds * 1000)
        return QStringLiteral("day-")
            + QString::number(calendar.startOfDay(version.createdAt).toMSecsSinceEpoch() / 1000);
    // The year is part of the key, so week 1 of two years stays two buckets.
    const ScreenplayCalendar::Week week = calendar.week(version.createdAt);
    return QStringLiteral("week-%1-%2").arg(week.year).arg(week.week);
}

QSet<QString> versionsToKeep(const QList<ScreenplayVersion>& versions, const QDateTime& now,
                             const ScreenplayCalendar& calendar)
{
    QList<ScreenplayVersion> sorted = versions;
    std::stable_sort(sorted.begin(), sorted.end(), isNewerVersion);

    QSet<QString> usedKeys;
    QSet<QString> kept;
    for (const ScreenplayVersion& version : std::as_const(sorted)) {
        // The cap also ends set-aside versions, as it counts kept ids of each sort.
        if (kept.size() >= maximumVersions)
            break;
        const QString key = bucketKey(version, now, calendar);
        if (usedKeys.contains(key))
            continue;
        usedKeys.insert(key);
        kept.insert(version.id);
    }
    return kept;
}

} // namespace ScreenplayVersionPruning
