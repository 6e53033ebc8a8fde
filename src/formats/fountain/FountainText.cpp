/*
 * Sorts characters into three overlapping classes of space and builds the line functions on them:
 * trimming, white-space normalising, unescaping, upper-casing and the two scene-heading checks. A
 * line is cleaned by undoing its escapes and then normalising the result. Nothing here changes
 * shared state. The trimming functions return views into the caller's text, which must outlive
 * them; string results are new or share the argument's data.
 */
#include "formats/fountain/FountainText.h"

#include "formats/FormatsLogging.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

namespace FountainText {

namespace {

bool isSeparator(QChar c)
{
    const auto category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

bool isEscapable(QChar c, bool dots)
{
    return c == u'\\' || c == u'*' || c == u'_' || c == u'`' || (dots && c == u'.');
}

} // namespace

// The one separator below U+0080 is the space; ASCII text, nearly all of a script, skips the lookup.
bool isSpace(QChar c)
{
    if (c.unicode() < 0x80)
        return c == u'\t' || c == u' ';
    return c.category() == QChar::Separator_Space;
}

bool isPatternSpace(QChar c)
{
    if (c.unicode() < 0x80)
        return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
    return isSeparator(c);
}

bool isWhite(QChar c)
{
    return TextBoundaries::isWhitespaceOrNewline(c.unicode());
}

QStringView trimSpaces(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpace(text[from]))
        ++from;
    while (to > from && isSpace(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

QStringView trimWhite(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isWhite(text[from]))
        ++from;
    while (to > from && isWhite(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

// A run gives its one space when its first character is met and nothing for the rest, so a space,
// a tab and a space between two words come out as a single space.
QString normalizeWhitespace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isPatternSpace(c)) {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    // The trim uses a wider class than the loop: U+000B and U+0085 are not pattern spaces, so they
    // survive inside the text but are cut from its ends.
    const QStringView trimmed = trimWhite(out);
    if (trimmed.size() == out.size())
        return out;
    return trimmed.toString();
}

QString normalizeWhitespace(const QString& text)
{
    bool plain = trimWhite(text).size() == text.size();
    bool previousSpace = false;
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const bool space = isPatternSpace(text[i]);
        // Plain means that the other overload would change nothing: no end to trim, and each
        // pattern space a lone U+0020. Two spaces in a row fail at the second, a tab at once.
        plain = !space || (text[i] == u' ' && !previousSpace);
        previousSpace = space;
    }
    return plain ? text : normalizeWhitespace(QStringView(text));
}

QString unescape(QStringView text, bool dots)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && isEscapable(text[i + 1], dots)) {
            out.append(text[i + 1]);
            // Skipping the escaped character keeps it from opening an escape of its own: \\* gives
            // \*. A backslash that ends the text has nothing to escape and stays.
            ++i;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

QString cleanLine(QStringView text)
{
    return normalizeWhitespace(unescape(text, true));
}

QString upper(const QString& text)
{
    // ASCII, nearly every line of a script, has only a-z to change: done here, without the Unicode
    // tables, and without a copy when there is nothing to change.
    qsizetype firstLower = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // One character beyond ASCII hands over the whole text, because case mapping there can
        // change the length: "ß" becomes "SS".
        if (c >= 0x80)
            return TextCase::upper(text);
        if (firstLower < 0 && c >= u'a' && c <= u'z')
            firstLower = i;
    }
    if (firstLower < 0)
        return text;
    QString out = text;
    // The non-const data() detaches the copy, so the caller's string keeps its letters.
    char16_t* const data = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = firstLower; i < out.size(); ++i) {
        if (data[i] >= u'a' && data[i] <= u'z')
            data[i] = char16_t(data[i] - u'a' + u'A');
    }
    return out;
}

qsizetype characterCount(const QString& text)
{
    return TextBoundaries::graphemeCount(text);
}

bool matchesScenePattern(const QString& text)
{
    static const QStringView prefixes[] = {u"INT", u"EXT", u"EST", u"I/E", u"INT/EXT", u"INT./EXT", u"EXT./INT"};
    for (const QStringView prefix : prefixes) {
        // The strict size test guarantees a character after the prefix to look at. "INT/EXT. BAR"
        // fails on "INT", which "/" follows, and passes on "INT/EXT"; "INTERIOR" passes on none.
        // Case counts, so a lower-case heading has to go through upper() first.
        if (text.size() > prefix.size() && text.startsWith(prefix)) {
            const QChar next = text[prefix.size()];
            if (next == u'.' || next == u' ')
                return true;
        }
    }
    return false;
}

SceneHeading sceneHeadingParts(const QString& text)
{
    if (!text.contains(u'#'))
        return {text, {}};
    // "INT. BAR - DAY #12A#" gives the heading "INT. BAR - DAY" and the number "12A". White space
    // must precede the first mark, so "BAR#1#" is not split.
    static const IcuRegex pattern = IcuRegex::builtIn(QStringLiteral("\\s+#([^#\\n]+)#\\s*$"));
    const auto match = pattern.firstMatch(text);
    if (!match) {
        qCWarning(lcFormats) << "scene number search failed:" << match.error().message;
        return {text, {}};
    }
    if (!match->has_value())
        return {text, {}};
    const IcuRegexMatch& found = **match;
    // The number is the group between the marks; the white space before them (any kind) is not part of it.
    const QString number = found.captured(1);
    return {trimSpaces(QStringView(text).left(found.start())).toString(), trimWhite(number).toString()};
}

} // namespace FountainText
