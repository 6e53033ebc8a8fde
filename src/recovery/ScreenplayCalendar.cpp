/*
 * Answers day, week and formatting questions by opening a fresh ICU object for each call, set to
 * the stored zone and locale, and closing it through a unique_ptr. Moments cross into ICU as
 * milliseconds since the epoch and come back as UTC QDateTimes, so results compare as instants
 * whatever zone the caller used. When ICU reports a failure, the formatters return an empty
 * string, week returns zeros, and the day methods fall back to Qt's own date arithmetic if no
 * calendar opens.
 */
#include "recovery/ScreenplayCalendar.h"

#include "recovery/RecoveryLog.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <array>

namespace {

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
using CalendarHandle = std::unique_ptr<UCalendar, CalendarCloser>;

struct FormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using FormatHandle = std::unique_ptr<UDateFormat, FormatCloser>;

struct GeneratorCloser {
    void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};
using GeneratorHandle = std::unique_ptr<UDateTimePatternGenerator, GeneratorCloser>;

// Borrows the string's own buffer: the pointer holds only while `text` lives unchanged. Callers
// pass the length separately.
const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

// A calendar set to `moment`; ICU calendars change as they compute, so each use opens its own.
CalendarHandle openAt(const QString& zoneID, const QByteArray& locale, const QDateTime& moment)
{
    UErrorCode status = U_ZERO_ERROR;
    CalendarHandle calendar(
        ucal_open(utf16(zoneID), int32_t(zoneID.size()), locale.constData(), UCAL_DEFAULT, &status));
    // An empty handle tells the caller to use its fallback.
    if (U_FAILURE(status) || !calendar) {
        qCWarning(lcRecovery) << "no calendar for" << zoneID << locale << u_errorName(status);
        return {};
    }
    ucal_setMillis(calendar.get(), UDate(moment.toMSecsSinceEpoch()), &status);
    return calendar;
}

QDateTime fromUDate(UDate date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC);
}

QString formatWith(UDateFormat* format, const QDateTime& moment)
{
    std::array<UChar, 256> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        udat_format(format, UDate(moment.toMSecsSinceEpoch()), buffer.data(), int32_t(buffer.size()), nullptr, &status);
    // Text too long for the buffer is reported as a failure, so it comes back empty, not cut
    // short. On success the returned length marks the end, so no terminator is needed.
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

} // namespace

ScreenplayCalendar ScreenplayCalendar::current()
{
    return ScreenplayCalendar(QTimeZone::systemTimeZone(), QLocale());
}

// m_timeZone is declared before m_zoneID and so is initialised first; the ID is therefore that of
// the checked zone, UTC when the one given is invalid. Qt's C locale has no language name ICU
// would know, hence the POSIX locale in its place.
ScreenplayCalendar::ScreenplayCalendar(const QTimeZone& timeZone, const QLocale& locale)
    : m_timeZone(timeZone.isValid() ? timeZone : QTimeZone::utc())
    , m_locale(locale)
    , m_icuLocale(locale.language() == QLocale::C ? QByteArray("en_US_POSIX") : locale.name().toUtf8())
    , m_zoneID(QString::fromUtf8(m_timeZone.id()))
{}

QDateTime ScreenplayCalendar::startOfDay(const QDateTime& moment) const
{
    const CalendarHandle calendar = openAt(m_zoneID, m_icuLocale, moment);
    if (!calendar)
        return moment.toTimeZone(m_timeZone).date().startOfDay(m_timeZone).toUTC();
    // Setting the fields only marks them; ucal_getMillis below works out the new instant from
    // them. All four must be cleared, or two moments of one day would give different starts and
    // isSameDay would fail.
    ucal_set(calendar.get(), UCAL_HOUR_OF_DAY, 0);
    ucal_set(calendar.get(), UCAL_MINUTE, 0);
    ucal_set(calendar.get(), UCAL_SECOND, 0);
    ucal_set(calendar.get(), UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    return fromUDate(ucal_getMillis(calendar.get(), &status));
}

bool ScreenplayCalendar::isSameDay(const QDateTime& a, const QDateTime& b) const
{
    return startOfDay(a) == startOfDay(b);
}

QDateTime ScreenplayCalendar::addingDays(const QDateTime& moment, int days) const
{
    const CalendarHandle calendar = openAt(m_zoneID, m_icuLocale, moment);
    if (!calendar)
        return moment.addDays(days);
    UErrorCode status = U_ZERO_ERROR;
    // Adds to the date field, not 24-hour blocks. In New York, 3 PM on 9 March 2024 plus one day
    // is 3 PM on 10 March, only 23 hours later, because the clocks went forward between them.
    ucal_add(calendar.get(), UCAL_DATE, days, &status);
    return fromUDate(ucal_getMillis(calendar.get(), &status));
}

ScreenplayCalendar::Week ScreenplayCalendar::week(const QDateTime& moment) const
{
    const CalendarHandle calendar = openAt(m_zoneID, m_icuLocale, moment);
    if (!calendar)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // The year must be the week-based one, not the calendar year. With German rules 30 December
    // 2024 falls in week 1 of 2025; paired with 2024 it would be confused with the first week of
    // that January.
    const int year = ucal_get(calendar.get(), UCAL_YEAR_WOY, &status);
    const int week = ucal_get(calendar.get(), UCAL_WEEK_OF_YEAR, &status);
    if (U_FAILURE(status))
        return {};
    return {year, week};
}

QString ScreenplayCalendar::format(const QDateTime& moment, const QString& skeleton) const
{
    UErrorCode status = U_ZERO_ERROR;
    GeneratorHandle generator(udatpg_open(m_icuLocale.constData(), &status));
    if (U_FAILURE(status))
        return {};
    std::array<UChar, 128> pattern{};
    // The skeleton names the fields wanted, and the locale decides their order and punctuation:
    // "MMMd" becomes "MMM d" in US English but "d. MMM" in German.
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), utf16(skeleton), int32_t(skeleton.size()),
                                                        pattern.data(), int32_t(pattern.size()), &status);
    if (U_FAILURE(status))
        return {};
    // UDAT_PATTERN in both style places makes ICU use the pattern passed here instead of a preset
    // style.
    FormatHandle format(udat_open(UDAT_PATTERN, UDAT_PATTERN, m_icuLocale.constData(), utf16(m_zoneID),
                                  int32_t(m_zoneID.size()), pattern.data(), patternLength, &status));
    if (U_FAILURE(status))
        return {};
    return formatWith(format.get(), moment);
}

QString ScreenplayCalendar::format(const QDateTime& moment, Style date, Style time) const
{
    auto icuStyle = [](Style style) {
        switch (style) {
        case Style::None:
            return UDAT_NONE;
        case Style::Short:
            return UDAT_SHORT;
        case Style::Medium:
            return UDAT_MEDIUM;
        case Style::Long:
            return UDAT_LONG;
        case Style::Full:
            break;
        }
        return UDAT_FULL;
    };
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style first and the date style second, the reverse of this method's
    // parameters. Swapping them would still compile, as both have the same type.
    FormatHandle format(udat_open(icuStyle(time), icuStyle(date), m_icuLocale.constData(), utf16(m_zoneID),
                                  int32_t(m_zoneID.size()), nullptr, 0, &status));
    if (U_FAILURE(status))
        return {};
    return formatWith(format.get(), moment);
}
