/*
 * Words a time difference or a list of strings as a locale does, through ICU's formatters. Both
 * functions take an ICU locale name, with an empty one meaning Qt's current default, and make a
 * new formatter on each call. When ICU fails, `describe` returns an empty text, while `join` falls
 * back to plain commas.
 */
#include "platform/IcuRelativeDate.h"

#include <QLocale>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

icu::Locale localeOf(const QByteArray& name)
{
    // The default is read at each call, so a change of the application's locale shows in the next
    // text.
    const QByteArray id = name.isEmpty() ? IcuRelativeDate::localeName() : name;
    return icu::Locale(id.constData());
}

QString toQString(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a NUL.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

namespace IcuRelativeDate {

QByteArray localeName(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

QByteArray localeName()
{
    return localeName(QLocale());
}

QString describe(const QDateTime& date, const QDateTime& now, const QByteArray& locale)
{
    // Negative for a moment in the past; ICU takes the direction from the sign.
    const double seconds = double(now.msecsTo(date)) / 1000.0;
    const double magnitude = std::abs(seconds);
    struct Step {
        double size;
        URelativeDateTimeUnit unit;
    };
    // Must run from largest to smallest, as the loop takes the first that fits. A year counts as
    // 365 days and a month as 30.
    static const Step steps[] = {{31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH},
                                 {604'800, UDAT_REL_UNIT_WEEK},    {86'400, UDAT_REL_UNIT_DAY},
                                 {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE}};
    double value = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        if (magnitude >= step.size) {
            // Cut toward zero, not rounded: 90 minutes ago is -5400 s, so hours fit, -1.5 becomes
            // -1, and English reads "1 hour ago".
            value = std::trunc(seconds / step.size);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(localeOf(locale), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    formatter.format(value, unit, out, status);
    return U_SUCCESS(status) ? toQString(out) : QString();
}

} // namespace IcuRelativeDate

namespace IcuListFormat {

QString join(const QStringList& items, const QByteArray& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns what `createInstance` returns.
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(localeOf(locale), status));
    if (U_FAILURE(status) || !formatter)
        return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const QString& item : items)
        parts.push_back(toIcu(item));
    icu::UnicodeString out;
    formatter->format(parts.data(), int32_t(parts.size()), out, status);
    return U_SUCCESS(status) ? toQString(out) : items.join(QStringLiteral(", "));
}

} // namespace IcuListFormat
