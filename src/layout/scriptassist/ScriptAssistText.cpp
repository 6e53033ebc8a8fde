/*
 * Trims, upper-cases, matches and orders script text with functions that hold no state.
 * Line-break, case and grapheme rules come from TextBoundaries and TextCase, while blanks are
 * judged here through ICU. Neither matches() nor continuation() folds case, so a caller that wants
 * any-case matching must fold both strings first.
 */
#include "layout/scriptassist/ScriptAssistText.h"

#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <unicode/uchar.h>

namespace ScriptAssistText {

namespace {

template<typename Keep> QString trimmed(const QString& text, Keep isTrimmed)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every blank and line break lies in the BMP, so single code units suffice.
    while (start < end && isTrimmed(text.at(start).unicode()))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1).unicode()))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

} // namespace

bool isBlank(char16_t c)
{
    // Unicode classes tab as a control character, not a space separator, so it is named here; the
    // ICU test adds blanks such as the no-break space U+00A0.
    if (c < 0x80)
        return c == u' ' || c == u'\t';
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespace(char16_t c)
{
    return TextBoundaries::isWhitespaceOrNewline(c);
}

QString trimmedBlanks(const QString& text)
{
    return trimmed(text, isBlank);
}

QString trimmedWhitespace(const QString& text)
{
    return TextBoundaries::trimmedWhitespace(text);
}

QString upper(const QString& text)
{
    return TextCase::upper(text);
}

bool matches(const QString& candidate, const QString& text, ScriptAssistMatchingMode mode)
{
    if (mode == ScriptAssistMatchingMode::Prefix)
        return candidate.startsWith(text);
    return !text.isEmpty() && candidate.contains(text);
}

QString continuation(const QString& candidate, const QString& text)
{
    if (!candidate.startsWith(text))
        return {};
    if (text.isEmpty())
        return candidate;
    // Counting graphemes keeps a combining mark with its letter: for the text "e" and a candidate
    // of "e", U+0301, "t", the count is 1 and the result is "t", without the stray mark.
    const qsizetype count = TextBoundaries::graphemeCount(text);
    const QList<qsizetype> bounds = TextBoundaries::graphemeBoundaries(candidate);
    if (count >= bounds.size())
        return {};
    return candidate.mid(bounds.at(count));
}

bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates (D800-DFFF) stand for code points above every BMP unit, E000-FFFF included.
        auto rank = [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF ? u + 0x2000 : u >= 0xE000 ? u - 0x800 : u; };
        // Ranking moves surrogates up to F800-FFFF and E000-FFFF down to D800-F7FF: U+FF21 ranks
        // F721 and the lead unit D83D ranks F83D, so U+FF21 sorts before U+1F600.
        return rank(x) < rank(y);
    }
    return a.size() < b.size();
}

} // namespace ScriptAssistText
