#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <memory>

// The writer's calendar: which day and which week a moment falls in, and how dates are written, in one
// time zone and by one locale's rules (first weekday, first week of the year, date formats). Backed by
// ICU. A plain value; copies share nothing mutable, so it may be used from any thread.
class ScreenplayCalendar {
public:
    // The system time zone and the application's locale.
    static ScreenplayCalendar current();

    ScreenplayCalendar(const QTimeZone& timeZone, const QLocale& locale);

    QTimeZone timeZone() const { return m_timeZone; }
    QLocale locale() const { return m_locale; }

    // The moment the day of `moment` begins (local midnight, or the first moment after a skipped one).
    QDateTime startOfDay(const QDateTime& moment) const;
    bool isSameDay(const QDateTime& a, const QDateTime& b) const;
    // `moment` moved by whole calendar days, keeping the wall-clock time.
    QDateTime addingDays(const QDateTime& moment, int days) const;

    // The week-based year and the week of that year, so the days of a week spanning New Year share one.
    struct Week {
        int year = 0;
        int week = 0;
    };
    Week week(const QDateTime& moment) const;

    // `moment` written by the locale's best pattern for an ICU skeleton ("MMMd", "EEEEMMMMd", ...).
    QString format(const QDateTime& moment, const QString& skeleton) const;
    // The locale's date and time styles; `None` leaves that part out.
    enum class Style {
        None,
        Short,
        Medium,
        Long,
        Full
    };
    QString format(const QDateTime& moment, Style date, Style time) const;
    // The time of day in the locale's short style ("3:05 PM").
    QString shortTime(const QDateTime& moment) const { return format(moment, Style::None, Style::Short); }

private:
    QTimeZone m_timeZone;
    QLocale m_locale;
    QByteArray m_icuLocale;
    QString m_zoneID;
};
