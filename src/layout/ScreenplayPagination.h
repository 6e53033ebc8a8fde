#pragma once

#include "model/ScreenplayElementList.h"
#include "model/ScreenplayElementType.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ScreenplayElement;

// Estimates how many lines an element wraps to and how many pages a script fills, without laying out any
// text: lines come from a character count at 10 characters per inch of the 12-point screenplay font.
namespace ScreenplayPagination {

// The characters per line of an element type, at least 1.
int charactersPerLine(ElementType type);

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

// One step of that count: `used` is the lines already used on the current page before `block` (not
// omitted), `nextLines` the lines of the block after it, if there is one. Moves `used` past the block and
// returns the pages the block starts. The count is 1 plus what its blocks start, at least 1; a measure that
// keeps `used` before each block can count again from an edit on, until `used` reads as it did.
int pagesStartedBy(qint64& used, const PageBlock& block, std::optional<int> nextLines);

// The estimated page count of the elements, at least 1.
int pageCount(const QList<ScreenplayElement>& elements);

} // namespace ScreenplayPagination

namespace ScreenplayElementRun {

// Element id to index over [begin, end) of the list, the first position of a repeated id winning; empty
// when `when` is false or the range is empty.
QHash<qint64, qsizetype> indexByID(const ScreenplayElementList& elements, qsizetype begin, qsizetype end, bool when);

} // namespace ScreenplayElementRun
