#include "platform/Iso8601.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Two digits at the position, or -1.
int twoDigits(QStringView text, qsizetype at)
{
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return -1;
    return (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
}

QString formatted(const QDateTime& moment, Qt::DateFormat format)
{
    if (!moment.isValid())
        return {};
    // Qt writes "Z" for UTC and gives an empty text for years it cannot write in four digits.
    return moment.toUTC().toString(format);
}

// Qt's own reader also takes a space for the "T", a missing second or zone (then local time),
// "24:00", "," for the point and "+HHMM": check the exact shape first and let Qt do the calendar.
bool hasInternetShape(QStringView text, Iso8601::Fraction fraction)
{
    // YYYY-MM-DDTHH:MM:SS is 19 characters.
    if (text.size() < 20)
        return false;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!isDigit(text[i]))
            return false;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return false;
    if (twoDigits(text, 11) > 23 || twoDigits(text, 14) > 59 || twoDigits(text, 17) > 59)
        return false;

    qsizetype at = 19;
    if (text[at] == u'.') {
        const qsizetype digitsStart = ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        const qsizetype digits = at - digitsStart;
        if (digits < 1 || digits > 9 || fraction == Iso8601::Fraction::Forbidden)
            return false;
    } else if (fraction == Iso8601::Fraction::Required) {
        return false;
    }

    const QStringView zone = text.sliced(at);
    if (zone == u"Z")
        return true;
    return zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':' && twoDigits(zone, 1) >= 0
        && twoDigits(zone, 1) <= 23 && twoDigits(zone, 4) >= 0 && twoDigits(zone, 4) <= 59;
}

} // namespace

namespace Iso8601 {

QString toText(const QDateTime& moment)
{
    return formatted(moment, Qt::ISODate);
}

QString toTextWithMilliseconds(const QDateTime& moment)
{
    return formatted(moment, Qt::ISODateWithMs);
}

std::optional<QDateTime> fromText(QStringView text, Fraction fraction)
{
    if (!hasInternetShape(text, fraction))
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

} // namespace Iso8601
