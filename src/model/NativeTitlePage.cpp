#include "model/NativeTitlePage.h"

#include "model/ModelLogging.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace NativeTitlePage {

namespace {

const QString contactHint = QStringLiteral("Address\nPhone Number");

// Patterns are fixed texts; failing to compile one is a programming error.
std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status) || !compiled)
        qFatal("title-page pattern does not compile: %s", u_errorName(status));
    return compiled;
}

#define QW_MONTHS                                                                                              \
    u"(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|"   \
    u"oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)"

const icu::RegexPattern& datePattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = compile(
        u"\\b" QW_MONTHS u"\\.?\\s+(?:\\d{1,2}(?:st|nd|rd|th)?,?\\s+)?\\d{4}\\b"
        u"|\\b\\d{1,2}(?:st|nd|rd|th)?\\s+" QW_MONTHS u"\\.?,?\\s+\\d{4}\\b"
        u"|\\b\\d{1,2}[/.-]\\d{1,2}[/.-](?:\\d{4}|\\d{2})\\b"
        u"|\\b\\d{4}-\\d{2}-\\d{2}\\b");
    return *pattern;
}

#undef QW_MONTHS

const icu::RegexPattern& labelPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = compile(
        u"^(?:draft\\s*date|date|revised|revision(?:\\s*date)?)\\s*[:\\-\\x{2013}\\x{2014}]\\s*");
    return *pattern;
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString collapsedWhiteSpace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result += u' ';
            pendingSpace = false;
        }
        result += c;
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
    static const QStringList fields{QStringLiteral("title"),  QStringLiteral("credit"),
                                    QStringLiteral("authors"), QStringLiteral("source"),
                                    QStringLiteral("draftDate"), QStringLiteral("contact")};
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
        QString working = *value;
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
    if (collapsed.isEmpty() || collapsed.size() >= 61)
        return std::nullopt;

    const icu::UnicodeString text = toIcu(collapsed);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> date(datePattern().matcher(text, status));
    if (U_FAILURE(status) || !date->find(status) || U_FAILURE(status))
        return std::nullopt;

    std::unique_ptr<icu::RegexMatcher> label(labelPattern().matcher(text, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString unlabelled = label->replaceFirst(icu::UnicodeString(), status);
    if (U_FAILURE(status)) {
        qCWarning(lcModel) << "draft-date label removal failed:" << u_errorName(status);
        return std::nullopt;
    }
    const QString result = trimmedSpacesAndTabs(fromIcu(unlabelled));
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace NativeTitlePage
