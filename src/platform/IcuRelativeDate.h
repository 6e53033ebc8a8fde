#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Texts ICU writes for the current locale: a moment relative to now with named presentation ("yesterday",
// "2 hours ago", "now"), and a list joined as the language joins one ("a, b, and c").
namespace IcuRelativeDate {
// The unit is the largest that fits: seconds, minutes, hours, days, weeks, months, then years.
QString describe(const QDateTime& date, const QDateTime& now, const QByteArray& locale = {});
} // namespace IcuRelativeDate

namespace IcuListFormat {
QString join(const QStringList& items, const QByteArray& locale = {});
} // namespace IcuListFormat
