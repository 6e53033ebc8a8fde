/*
 * Turns a modification time into the text a library row shows and the moment that text goes stale.
 * presentation() picks a branch from the elapsed seconds, and small helpers ask ICU for relative
 * wording or a date in the application's locale. Nothing is kept between calls, so the caller
 * supplies the present and must ask again at nextRefresh.
 */
#include "library/LocalDocumentTimestampFormatter.h"

#include "library/LibraryLog.h"
#include "library/LocalDocumentItem.h"
#include "platform/IcuRelativeDate.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace {

constexpr double minute = 60;
constexpr double hour = 3'600;
constexpr double day = 86'400;
constexpr double week = 604'800;

QString fromIcu(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16 units, so the buffer is copied as it is; the length is passed because
    // getBuffer() promises no terminating zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale currentLocale()
{
    return icu::Locale(IcuRelativeDate::localeName().constData());
}

// The named form where the locale has one ("now", "yesterday"), abbreviated units otherwise.
QString relativeText(double offset, URelativeDateTimeUnit unit)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(currentLocale(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    if (U_FAILURE(status)) {
        qCWarning(lcLibrary) << "relative time not formatted:" << u_errorName(status);
        return {};
    }
    return fromIcu(text);
}

QString dateText(const QDateTime& date)
{
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton names only the fields wanted; the locale decides their order and punctuation.
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(u"yMMMd"), currentLocale(), status));
    if (U_FAILURE(status) || !formatter) {
        qCWarning(lcLibrary) << "date not formatted:" << u_errorName(status);
        return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
    }
    icu::UnicodeString text;
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace

namespace LocalDocumentTimestampFormatter {

LocalDocumentTimestampPresentation presentation(const QDateTime& modifiedAt, const QDateTime& relativeTo)
{
    if (!modifiedAt.isValid() || modifiedAt == LocalDocumentItem::distantPast())
        return {std::nullopt, QStringLiteral("Unknown date")};

    const double elapsed = double(modifiedAt.msecsTo(relativeTo)) / 1000.0;
    const auto step = [&](double unit, URelativeDateTimeUnit icuUnit) {
        // n counts whole units, and the text holds until unit n + 1 is complete: 150 s gives n = 2
        // and a refresh at modifiedAt + 180 s. At 59 minutes that refresh falls on 3600 s, where
        // the hour branch takes over.
        const qint64 n = std::max<qint64>(1, qint64(std::trunc(elapsed / unit)));
        return LocalDocumentTimestampPresentation{modifiedAt.addMSecs(qint64((n + 1) * unit * 1000)),
                                                  relativeText(double(-n), icuUnit)};
    };
    if (elapsed < minute)
        return {modifiedAt.addSecs(qint64(minute)), relativeText(0, UDAT_REL_UNIT_SECOND)};
    if (elapsed < hour)
        return step(minute, UDAT_REL_UNIT_MINUTE);
    if (elapsed < day)
        return step(hour, UDAT_REL_UNIT_HOUR);
    if (elapsed < week)
        return step(day, UDAT_REL_UNIT_DAY);
    return {std::nullopt, dateText(modifiedAt)};
}

} // namespace LocalDocumentTimestampFormatter
