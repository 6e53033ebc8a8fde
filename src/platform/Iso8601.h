#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// ISO 8601 internet date-times (RFC 3339) as files and the service write them:
// "2026-01-02T03:04:05Z", or "2026-01-02T03:04:05.678Z" with milliseconds.
namespace Iso8601 {

enum class Fraction {
    Forbidden, // "2026-01-02T03:04:05Z" only
    Required,  // "2026-01-02T03:04:05.678Z" only
    Allowed,   // either
};

// The moment in UTC to the whole second (any milliseconds are dropped), suffix "Z". An invalid
// date-time, or one outside the years 1 to 9999, gives an empty text.
QString toText(const QDateTime& moment);
// The same with three digits of milliseconds.
QString toTextWithMilliseconds(const QDateTime& moment);

// Reads "YYYY-MM-DDTHH:MM:SS", an optional fraction of one to nine digits (rounded to
// milliseconds), and "Z" or an offset "+HH:MM" / "-HH:MM". Anything else, such as a space for the
// "T", a missing zone or second, lower-case letters, "24:00:00" or a day that does not exist, gives
// nothing. The result is in UTC.
std::optional<QDateTime> fromText(QStringView text, Fraction fraction = Fraction::Forbidden);

} // namespace Iso8601
