#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// Texts ICU writes for the current locale: a moment relative to now with named presentation ("yesterday",
// "2 hours ago", "now"), and a list joined as the language joins one ("a, b, and c").
namespace IcuRelativeDate {
// The ICU locale name for a Qt locale. Qt's "C" locale reads English, and ICU knows no "c": it would take the
// English texts with no plural rules ("1 minutes ago"), so it becomes ICU's own English POSIX locale.
QByteArray localeName(const QLocale& locale);
QByteArray localeName();
// The unit is the largest that fits: seconds, minutes, hours, days, weeks, months, then years.
QString describe(const QDateTime& date, const QDateTime& now, const QByteArray& locale = {});
} // namespace IcuRelativeDate

namespace IcuListFormat {
QString join(const QStringList& items, const QByteArray& locale = {});
} // namespace IcuListFormat
