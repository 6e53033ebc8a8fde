#include "editor/ScreenplayClipboard.h"

#include "formats/fountain/NativeFountainParser.h"

using namespace Qt::StringLiterals;

namespace ScreenplayClipboard {

namespace {

// White space as regular expressions mean it: tab, line feed, form feed, carriage return and the
// separators.
bool isSpace(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
        return true;
    default:
        break;
    }
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

QString withLineFeeds(const QString& text)
{
    QString result = text;
    result.replace(u"\r\n"_s, u"\n"_s);
    result.replace(u'\r', u'\n');
    return result;
}

QString normalizedForParsing(const QString& text)
{
    QString result = text;
    result.replace(QChar(0x00A0), u' ');
    return withLineFeeds(result);
}

bool hasBlankLine(const QString& text)
{
    // One pass: after a line feed, white space may run on until a second line feed.
    bool afterLineFeed = false;
    for (const QChar c : text) {
        if (c == u'\n') {
            if (afterLineFeed)
                return true;
            afterLineFeed = true;
        } else if (!isSpace(c)) {
            afterLineFeed = false;
        }
    }
    return false;
}

QList<ScreenplayElement> pastedElements(const QString& text, qint64 firstID)
{
    const QString normalized = normalizedForParsing(text);
    if (!hasBlankLine(normalized))
        return {};
    QList<ScreenplayElement> elements =
        NativeFountainParser::parseElements(normalized, firstID, NativeFountainParser::Source::Paste);
    if (elements.size() < 2)
        return {};
    return elements;
}

} // namespace ScreenplayClipboard
