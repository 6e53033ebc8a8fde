/*
 * Counts words, wrapped lines and pages of screenplay text by arithmetic alone, without building a
 * text layout. Each element's text is wrapped greedily at a column width derived from its type,
 * pageBlock packs the resulting line count with spacing and flags, and pagesStartedBy fits one
 * block after another onto pages. The only state carried between blocks is the caller's running
 * count of used lines, so blocks must be passed in document order, and a caller that kept the
 * count from before a block can resume there.
 */
#include "layout/ScreenplayPagination.h"

#include "layout/ScreenplayFormatting.h"
#include "model/ScreenplayElement.h"

#include "platform/TextBoundaries.h"

#include <algorithm>
#include <cmath>

namespace ScreenplayPagination {

namespace {

constexpr int pageLines = 54;

// User-perceived characters of a word; a word of ASCII units is one character per unit.
int characterCount(QStringView word)
{
    bool ascii = true;
    for (QChar c : word) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Columns are counted per grapheme, so a letter followed by a combining accent takes one
    // column, not two.
    return ascii ? int(word.size()) : int(TextBoundaries::graphemeCount(word));
}

// The code point at `i`, stepping `i` past it.
char32_t nextCodePoint(QStringView text, qsizetype& i)
{
    const char16_t unit = text[i++].unicode();
    // A high surrogate without its partner is returned as it stands, so malformed text still
    // advances by one unit.
    if (QChar::isHighSurrogate(unit) && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[i++].unicode());
    return unit;
}

// White space as the platform classes it, with a quick answer for ASCII.
bool isSpaceAt(QStringView text, qsizetype i, qsizetype& next)
{
    // `next` is set whatever the answer; callers move on to it only when the answer is the one
    // their loop wants.
    next = i;
    const char32_t c = nextCodePoint(text, next);
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0d);
    return TextBoundaries::isWhitespaceOrNewline(c);
}

int lineCount(QStringView line, int cpl)
{
    int count = 1;
    qint64 length = 0;
    bool anyWord = false;
    qsizetype i = 0;
    qsizetype next = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpaceAt(line, i, next))
            i = next;
        const qsizetype start = i;
        while (i < line.size() && !isSpaceAt(line, i, next))
            i = next;
        if (i == start)
            break;
        anyWord = true;
        const int n = characterCount(line.mid(start, i - start));
        const qint64 candidate = length > 0 ? length + 1 + n : n;
        if (length > 0 && candidate > cpl) {
            ++count;
            length = n;
        } else {
            length = candidate;
        }
    }
    return anyWord ? count : 1;
}

} // namespace

int charactersPerLine(ElementType type)
{
    return std::max(1, int(std::floor(ScreenplayFormatting::metrics(type).width * 10)));
}

namespace {

// Greedy filling of one line's words: the running length of the current output line and the count.
struct LineFill {
    int cpl;
    int count = 1;
    qint64 length = 0;
    bool anyWord = false;

    // Must keep the same rule as lineCount, or text would change its line count on gaining its
    // first non-ASCII character.
    void place(qint64 n)
    {
        anyWord = true;
        const qint64 candidate = length > 0 ? length + 1 + n : n;
        if (length > 0 && candidate > cpl) {
            ++count;
            length = n;
        } else {
            length = candidate;
        }
    }
    int lines() const { return anyWord ? count : 1; }
};

int wrappedLinesOfAnyText(QStringView text, int charactersPerLine)
{
    int total = 0;
    qsizetype start = 0;
    // Runs one step past the last unit so that the final paragraph is counted too: "a" and a line
    // feed make 2 lines, and empty text makes 1.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        total += lineCount(text.mid(start, i - start), charactersPerLine);
        // A carriage return and line feed make one break.
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return std::max(total, 1);
}

} // namespace

int wrappedLines(QStringView text, int charactersPerLine)
{
    // ASCII text, by far the most common, is wrapped in one pass over its units.
    int total = 0;
    LineFill fill{charactersPerLine};
    qint64 word = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Starts over on the whole text, dropping the partial total, because a combining mark can
        // belong to the word already being counted.
        if (u >= 0x80)
            return wrappedLinesOfAnyText(text, charactersPerLine);
        if (u > u' ') {
            ++word;
            continue;
        }
        const bool space = u == u' ' || (u >= 0x09 && u <= 0x0d);
        if (!space) {
            ++word;
            continue;
        }
        if (word) {
            fill.place(word);
            word = 0;
        }
        if (u == u'\n' || u == u'\r') {
            total += fill.lines();
            fill = LineFill{charactersPerLine};
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    if (word)
        fill.place(word);
    total += fill.lines();
    return std::max(total, 1);
}

int wordCount(QStringView text)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return int(TextBoundaries::wordCount(text));
        const bool space = u == u' ' || (u >= 0x09 && u <= 0x0d);
        // Adds one only where a word begins, so leading, trailing and repeated spaces add nothing.
        count += !space && !inWord;
        inWord = !space;
    }
    return count;
}

PageBlock pageBlock(const ScreenplayElement& element, int lines)
{
    PageBlock block;
    block.lines = lines;
    block.spaceBefore = ScreenplayFormatting::metrics(element.type()).spaceBefore;
    block.scene = element.type() == ElementType::Scene;
    block.omitted = element.omitted() == true;
    block.forcedBreak = element.pageBreakBefore() == true;
    return block;
}

int pageCount(const QList<ScreenplayElement>& elements, const QList<int>& lines)
{
    QList<PageBlock> blocks;
    blocks.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        blocks.append(pageBlock(elements[i], i < lines.size() ? lines[i] : 0));
    return pageCountOfBlocks(blocks);
}

// Advances `used` past the element and answers how many further pages it begins.
int pagesStartedBy(qint64& used, const PageBlock& element, std::optional<int> nextLines)
{
    int pages = 0;
    if (element.forcedBreak && used >= 1) {
        ++pages;
        used = 0;
    }
    // A scene heading needs room for up to two lines of what follows, but `keep` only decides the
    // fit and is not added to `used`. With 50 lines used, a heading block of 3 and `keep` 2 reach
    // 55, so the heading moves to a new page and `used` becomes 3.
    const qint64 keep = element.scene && nextLines ? std::min(*nextLines, 2) : 0;
    const qint64 block = element.spaceBefore + element.lines;
    qint64 before = 0;
    if (used < 1) {
        before = used;
        used += block;
    } else if (used + block + keep < pageLines + 1) {
        before = used;
        used += block;
    } else {
        ++pages;
        before = 0;
        used = block;
    }
    // True only for a block longer than a whole page. One of 120 lines on an empty page leaves 66
    // after the first page and 12 after the second, beginning 2 more pages.
    if (used >= pageLines + 1) {
        used = block - std::max<qint64>(pageLines - before, 1);
        ++pages;
        while (used > pageLines) {
            ++pages;
            used -= pageLines;
        }
    }
    return pages;
}

int pageCountOfBlocks(const QList<PageBlock>& blocks)
{
    int pages = 1;
    qint64 used = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].omitted)
            continue;
        // The following block is read even if it is omitted, just as in
        // ScreenplayMeasure::repaginate; the two must agree for full and incremental counts to
        // match.
        const std::optional<int> nextLines =
            i + 1 < blocks.size() ? std::optional<int>(blocks[i + 1].lines) : std::nullopt;
        pages += pagesStartedBy(used, blocks[i], nextLines);
    }
    return std::max(pages, 1);
}

int pageCount(const QList<ScreenplayElement>& elements)
{
    QList<int> lines;
    lines.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        lines.append(wrappedLines(element.text(), charactersPerLine(element.type())));
    return pageCount(elements, lines);
}

} // namespace ScreenplayPagination

namespace ScreenplayElementRun {

// Maps ids to positions in the whole list, not relative to `begin`; the first of several equal ids
// wins. With `when` false the map is empty and lookups simply find nothing.
QHash<qint64, qsizetype> indexByID(const ScreenplayElementList& elements, qsizetype begin, qsizetype end, bool when)
{
    QHash<qint64, qsizetype> map;
    if (!when || begin >= end)
        return map;
    map.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (!map.contains(elements[i].id()))
            map.insert(elements[i].id(), i);
    }
    return map;
}

} // namespace ScreenplayElementRun
