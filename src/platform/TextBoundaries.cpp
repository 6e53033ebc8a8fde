#include "platform/TextBoundaries.h"

#include "platform/PlatformLog.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <memory>

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

BreakIterator openIterator(UBreakIteratorType type, const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    BreakIterator iterator(ubrk_open(type, locale, nullptr, 0, &status));
    if (U_FAILURE(status)) {
        qCWarning(lcPlatform) << "no break iterator for" << locale << ":" << u_errorName(status);
        return nullptr;
    }
    return iterator;
}

// Opening an iterator loads its rules, and the counts run for every paragraph on each edit: each
// thread keeps one iterator of each kind for the root locale.
UBreakIterator* rootIterator(UBreakIteratorType type)
{
    thread_local BreakIterator characters = openIterator(UBRK_CHARACTER, "");
    thread_local BreakIterator words = openIterator(UBRK_WORD, "");
    return type == UBRK_CHARACTER ? characters.get() : words.get();
}

bool setText(UBreakIterator* iterator, QStringView text)
{
    if (!iterator || text.size() > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    return U_SUCCESS(status);
}

} // namespace

namespace TextBoundaries {

QList<qsizetype> graphemeBoundaries(QStringView text)
{
    UBreakIterator* iterator = rootIterator(UBRK_CHARACTER);
    if (!setText(iterator, text)) {
        // Without ICU data every code unit stands alone rather than nothing being counted.
        QList<qsizetype> units;
        for (qsizetype i = 0; i <= text.size(); ++i)
            units.append(i);
        return units;
    }
    QList<qsizetype> boundaries{0};
    for (int32_t at = ubrk_next(iterator); at != UBRK_DONE; at = ubrk_next(iterator))
        boundaries.append(at);
    return boundaries;
}

qsizetype graphemeCount(QStringView text)
{
    // In ASCII only a carriage return and line feed pair makes one character of two code units.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80)
            return graphemeBoundaries(text).size() - 1;
        if (!(unit == u'\n' && i > 0 && text[i - 1] == u'\r'))
            ++count;
    }
    return count;
}

QList<TextSegment> wordSegments(QStringView text, const QByteArray& locale)
{
    BreakIterator ownIterator;
    UBreakIterator* iterator = nullptr;
    if (locale.isEmpty()) {
        iterator = rootIterator(UBRK_WORD);
    } else {
        ownIterator = openIterator(UBRK_WORD, locale.constData());
        iterator = ownIterator.get();
    }
    QList<TextSegment> segments;
    if (!setText(iterator, text))
        return segments;
    int32_t start = ubrk_first(iterator);
    for (int32_t end = ubrk_next(iterator); end != UBRK_DONE; start = end, end = ubrk_next(iterator))
        segments.append({start, end, ubrk_getRuleStatus(iterator)});
    return segments;
}

qsizetype wordCount(QStringView text)
{
    qsizetype count = 0;
    bool inWord = false;
    // Every white-space character is in the BMP, so a surrogate always belongs to a word.
    for (const QChar unit : text) {
        const bool space = isWhitespaceOrNewline(unit.unicode());
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

bool isWhitespaceOrNewline(char32_t c)
{
    if (c < 0x80)
        return c == U' ' || (c >= U'\t' && c <= U'\r');
    if (c == 0x85)
        return true;
    const auto type = u_charType(UChar32(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

QString trimmedWhitespace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every white-space character lies in the BMP, so single code units suffice.
    while (start < end && isWhitespaceOrNewline(text.at(start).unicode()))
        ++start;
    while (end > start && isWhitespaceOrNewline(text.at(end - 1).unicode()))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

} // namespace TextBoundaries
