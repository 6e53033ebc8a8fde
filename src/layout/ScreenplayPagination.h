#pragma once

#include <QHash>
#include <QList>
#include <QString>

class ScreenplayElement;

// Estimates how many lines an element wraps to and how many pages a script fills, without laying out any
// text: lines come from a character count at 10 characters per inch of the 12-point screenplay font.
namespace ScreenplayPagination {

// The characters per line of an element type, at least 1.
int charactersPerLine(const QString& type);

// The number of lines a text wraps to at `charactersPerLine` characters, at least 1. Words are never
// broken: a word longer than a line takes a line of its own.
int wrappedLines(QStringView text, int charactersPerLine);

// The number of whitespace-separated words in a text.
int wordCount(QStringView text);

// What the page count reads of one element: its lines, the blank lines before it, and whether it is a
// scene heading, omitted, or starts a page. A measure keeps these per element, so that a count after an
// edit reads a compact list instead of every element.
struct PageBlock {
    int lines = 0;
    int spaceBefore = 0;
    bool scene = false;
    bool omitted = false;
    bool forcedBreak = false;

    friend bool operator==(const PageBlock&, const PageBlock&) = default;
};
PageBlock pageBlock(const ScreenplayElement& element, int lines);

// The page count of the elements given each one's line count (one entry per element; a missing entry
// counts as 0 lines). At least 1.
int pageCount(const QList<ScreenplayElement>& elements, const QList<int>& lines);
// The same, from each element's page block.
int pageCountOfBlocks(const QList<PageBlock>& blocks);
// Lays out the element `i` of `blocks` (a scene heading reads the next element, whose first two lines
// it keeps on its page) after `used` lines of its page: the pages it begins; `used` becomes the lines
// used after it. The page count is 1 and the pages each element begins.
int placeBlock(const QList<PageBlock>& blocks, qsizetype i, qint64& used);

// The estimated page count of the elements, at least 1.
int pageCount(const QList<ScreenplayElement>& elements);

} // namespace ScreenplayPagination

namespace ScreenplayElementRun {

// Element id to index over [begin, end) of the list, the first position of a repeated id winning; empty
// when `when` is false or the range is empty.
QHash<qint64, qsizetype> indexByID(const QList<ScreenplayElement>& elements, qsizetype begin, qsizetype end,
                                   bool when);

} // namespace ScreenplayElementRun
