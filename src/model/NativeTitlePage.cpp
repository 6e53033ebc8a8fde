/*
 * Supplies the title page's field names and hint texts, blanks fields that still hold certain
 * hints, and picks a draft date out of a line of text. normalized() walks textFields() and
 * compares each value with legacyPlaceholders(). draftDate() collapses white space, searches for a
 * date, then strips a leading label; a regex failure is logged and treated as no date. The
 * patterns and tables are function-local statics, built on first use and shared by later calls.
 */
#include "model/NativeTitlePage.h"

#include "model/ModelLogging.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"

namespace NativeTitlePage {

namespace {

using namespace Qt::StringLiterals;

// Used both as the contact field's hint and as a legacy placeholder, so the two stay equal.
const QString contactHint = QStringLiteral("Address\nPhone Number");

IcuRegex compile(const QString& pattern)
{
    return IcuRegex::builtIn(pattern, IcuRegex::Option::CaseInsensitive);
}

const QString months = QStringLiteral(
    "(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|"
    "oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)");

const IcuRegex& datePattern()
{
    // The four alternatives cover forms such as "March 3rd, 2024" or "March 2024", "3 March 2024",
    // "3/4/24", and "2024-03-04".
    static const IcuRegex pattern =
        compile(u"\\b"_s + months + u"\\.?\\s+(?:\\d{1,2}(?:st|nd|rd|th)?,?\\s+)?\\d{4}\\b"_s
                + u"|\\b\\d{1,2}(?:st|nd|rd|th)?\\s+"_s + months + u"\\.?,?\\s+\\d{4}\\b"_s
                + u"|\\b\\d{1,2}[/.-]\\d{1,2}[/.-](?:\\d{4}|\\d{2})\\b"_s + u"|\\b\\d{4}-\\d{2}-\\d{2}\\b"_s);
    return pattern;
}

const IcuRegex& labelPattern()
{
    // A colon, hyphen, en dash or em dash must follow the word, so "Revised: May 2024" loses its
    // label but "Revised May 2024" keeps it.
    static const IcuRegex pattern =
        compile(u"^(?:draft\\s*date|date|revised|revision(?:\\s*date)?)\\s*[:\\-\\x{2013}\\x{2014}]\\s*"_s);
    return pattern;
}

QString collapsedWhiteSpace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        char32_t c = text[i++].unicode();
        // A surrogate pair is joined so that the white-space test sees the whole character;
        // `start` lets both units be copied together below.
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        if (TextBoundaries::isWhitespaceOrNewline(c)) {
            // The space is only noted here and written before the next visible character. Leading
            // and trailing white space thus vanish: "  May \t 2024 " becomes "May 2024".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result += u' ';
            pendingSpace = false;
        }
        result += QStringView(text).mid(start, i - start);
    }
    return result;
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

const QStringList& textFields()
{
    static const QStringList fields{QStringLiteral("title"),  QStringLiteral("credit"),    QStringLiteral("authors"),
                                    QStringLiteral("source"), QStringLiteral("draftDate"), QStringLiteral("contact")};
    return fields;
}

const QMap<QString, QString>& placeholders()
{
    static const QMap<QString, QString> hints{
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("credit"), QStringLiteral("Written by")},
        {QStringLiteral("authors"), QStringLiteral("Name of First Writer")},
        {QStringLiteral("source"), QStringLiteral("Based on, If Any")},
        {QStringLiteral("draftDate"), QStringLiteral("Draft Date")},
        {QStringLiteral("contact"), contactHint},
    };
    return hints;
}

const QSet<QString>& legacyPlaceholders()
{
    // The other hints, such as "Title" and "Written by", are not in this set, so normalized()
    // leaves a field with that text alone.
    static const QSet<QString> legacy{QStringLiteral("Name of First Writer"), QStringLiteral("Based on, If Any"),
                                      contactHint};
    return legacy;
}

JSONValue normalized(const JSONValue& titlePage)
{
    const JSONObject* object = titlePage.as<JSONObject>();
    if (!object)
        return titlePage;
    JSONObject result = *object;
    for (const QString& key : textFields()) {
        auto it = result.find(key);
        if (it == result.end())
            continue;
        const QString* value = it->as<QString>();
        if (!value)
            continue;
        // Line endings are unified in a copy used only for the comparison. A field that matches no
        // placeholder keeps its original line breaks and outer spaces.
        QString working = *value;
        // This pair must go first: replacing lone carriage returns before it would turn each
        // "\r\n" into two line breaks, and the two-line contact hint would no longer match.
        working.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        working.replace(u'\r', u'\n');
        if (legacyPlaceholders().contains(working.trimmed()))
            *it = QString();
    }
    return result;
}

std::optional<QString> draftDate(const QString& line)
{
    const QString collapsed = collapsedWhiteSpace(line);
    // The limit of 60 UTF-16 units applies after collapsing, so runs of spaces do not count
    // against a line.
    if (collapsed.isEmpty() || collapsed.size() >= 61)
        return std::nullopt;

    auto found = datePattern().hasMatch(collapsed);
    if (!found || !*found) {
        // An empty `found` means the search itself failed, which is logged; a plain lack of a date
        // is not.
        if (!found)
            qCWarning(lcModel) << "draft-date search failed:" << found.error().message;
        return std::nullopt;
    }
    auto unlabelled = labelPattern().replaceAll(collapsed, QString());
    if (!unlabelled) {
        qCWarning(lcModel) << "draft-date label removal failed:" << unlabelled.error().message;
        return std::nullopt;
    }
    // The rest of the line is kept around the date, not just the matched part: "Draft Date: March
    // 3, 2024 (blue)" gives "March 3, 2024 (blue)".
    const QString result = trimmedSpacesAndTabs(*unlabelled);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace NativeTitlePage
