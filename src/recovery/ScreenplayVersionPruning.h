#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class ScreenplayCalendar;
struct ScreenplayVersion;

// Which versions of one script to keep as it ages: everything from the last hour; set-aside versions for
// 30 days; then the newest of each hour for a day, of each calendar day for 30 days and of each calendar
// week beyond; and never more than the 250 newest of those.
namespace ScreenplayVersionPruning {

inline constexpr qint64 keepAllSeconds = 3600;
inline constexpr qint64 hourlySeconds = 86'400;
inline constexpr qint64 dailySeconds = 2'592'000;
inline constexpr int maximumVersions = 250;

// The bucket a version falls in at `now`; each bucket keeps its newest version.
QString bucketKey(const ScreenplayVersion& version, const QDateTime& now, const ScreenplayCalendar& calendar);

// The ids to keep of `versions` (one script's, in any order). Pure.
QSet<QString> versionsToKeep(const QList<ScreenplayVersion>& versions, const QDateTime& now,
                             const ScreenplayCalendar& calendar);

} // namespace ScreenplayVersionPruning
