// Items to lines, line spacing, lines to blocks, and what the script's layout teaches: the action
// margin, the indent levels, the scene numbers in the margins and the title.
#include "formats/layout/LayoutImportStages.h"

#include "formats/FormatsLogging.h"
#include "formats/fountain/FountainText.h"
#include "platform/IcuRegex.h"

#include <QHash>
#include <QMap>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <span>
#include <utility>

using NativeLayoutImport::Item;
using NativeLayoutImport::Page;

namespace LayoutImportStages {

namespace {

bool searches(const IcuRegex& pattern, const QString& text)
{
    const auto found = pattern.hasMatch(text);
    if (!found) {
        qCWarning(lcFormats) << "layout pattern" << pattern.pattern() << "failed:" << found.error().message;
        return false;
    }
    return *found;
}

// The patterns are constants: each compiles, once, into the static of its caller.
IcuRegex pattern(const char16_t* source, IcuRegex::Options options = {})
{
    return IcuRegex::builtIn(QString::fromUtf16(source), options);
}

QString trimmed(QStringView text)
{
    return FountainText::trimWhite(text).toString();
}

// What the pattern [A-Z] finds, without a regular expression for every block.
bool hasCapitalAtoZ(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

bool isUpper(const QString& text)
{
    return hasCapitalAtoZ(text) && FountainText::upper(text) == text;
}

double relativeIndent(const Line& line, double margin)
{
    return (line.x - margin) / 72.0;
}

// A block that looks like a character cue.
bool passesCueTest(const Line& block, double margin)
{
    static const IcuRegex endsSentence = pattern(u"[.!?:]$");
    static const IcuRegex trailingParen = pattern(u"\\([^)]*\\)$");
    if (block.lines != 1 || block.text.size() > 40 || !isUpper(block.text))
        return false;
    const auto withoutParen = trailingParen.replaceAll(block.text, QString());
    if (searches(endsSentence, trimmed(withoutParen.value_or(block.text))))
        return false;
    return !isSceneHeading(block.text) && relativeIndent(block, margin) > 0.8;
}

// The rows of a page by their key (the y of their first item), so that placing an item looks at the few
// rows near its y instead of every row: an item joins the first row made whose key lies within 2 points.
// Keys sit in cells 4 points tall, so the item's cell and its two neighbours hold every candidate (at
// magnitudes where a cell number is inexact, keys within 2 points are equal and share a cell); the exact
// test decides among them, as a walk over all rows would.
class RowIndex {
public:
    qsizetype rowFor(const QList<double>& keys, double y) const
    {
        // A comparison with a NaN is never "more than 2 points apart": such an item joins the first row,
        // and once the first row's key is NaN, every item does.
        if (!keys.isEmpty() && (std::isnan(y) || std::isnan(keys.first())))
            return 0;
        qsizetype found = keys.size();
        const double cell = cellOf(y);
        for (const double near : {cell - 1.0, cell, cell + 1.0}) {
            const auto rows = m_cells.constFind(near);
            if (rows == m_cells.cend())
                continue;
            for (const qsizetype row : *rows) {
                if (!(std::abs(keys[row] - y) > 2.0))
                    found = std::min(found, row);
            }
        }
        return found;
    }

    void add(double key, qsizetype row)
    {
        if (!std::isnan(key))
            m_cells[cellOf(key)].append(row);
    }

    // Plus 0.0 makes a cell of -0 the cell of 0.
    static double cellOf(double y) { return std::floor(y / 4.0) + 0.0; }

private:
    // Keys more than 2 points apart: at most two in a cell 4 points tall.
    QHash<double, QVarLengthArray<qsizetype, 2>> m_cells;
};

} // namespace

bool isSceneHeading(const QString& text)
{
    // Every heading starts with I or E; any other plain ASCII start is refused without the pattern.
    if (text.isEmpty())
        return false;
    if (const char16_t first = text.front().unicode();
        first < 0x80 && first != u'I' && first != u'i' && first != u'E' && first != u'e')
        return false;
    static const IcuRegex heading =
        pattern(u"^(INT\\.?/EXT\\.?|EXT\\.?/INT\\.?|INT/EXT|I/E\\.?|INT\\.|EXT\\.|EST\\.)\\s+",
                IcuRegex::Option::CaseInsensitive);
    return searches(heading, text);
}

// These three patterns match no text holding a space; most lines hold one, and a regular expression
// costs far more than the look.
bool isSceneNumberToken(const QString& text)
{
    static const IcuRegex token = pattern(u"^[A-Z]?\\d+[A-Z]?\\.?$");
    return !text.contains(u' ') && searches(token, text);
}

bool isPageNumber(const QString& text)
{
    static const IcuRegex number = pattern(u"^\\d+\\.?$");
    return !text.contains(u' ') && searches(number, text);
}

bool isFurniture(const QString& text)
{
    if (text.contains(u' '))
        return false;
    static const IcuRegex furniture =
        pattern(u"^\\(?(MORE|CONTINUED|CONT'D|CONT\u2019D)\\)?:?$|^CONTINUED:?$|^\\(CONTINUED\\)$",
                IcuRegex::Option::CaseInsensitive);
    return searches(furniture, text);
}

std::optional<QString> withoutContinuation(const QString& text)
{
    static const IcuRegex suffix =
        pattern(u"\\s*\\((CONT'D|CONT\u2019D|CONTINUED|CONT)\\)\\s*$", IcuRegex::Option::CaseInsensitive);
    if (!searches(suffix, text))
        return std::nullopt;
    return trimmed(suffix.replaceAll(text, QString()).value_or(text));
}

QString cueName(const QString& text)
{
    static const IcuRegex anyParen = pattern(u"\\s*\\([^)]*\\)");
    return FountainText::upper(trimmed(anyParen.replaceAll(text, QString()).value_or(text)));
}

QList<Line> lines(const Page& page, int pageIndex)
{
    QList<double> keys;
    QList<const Item*> placed; // the items with text, in the page's order
    QList<qsizetype> rowOf;    // the row of each of them
    placed.reserve(page.items.size());
    rowOf.reserve(page.items.size());
    RowIndex index;
    for (const Item& item : page.items) {
        if (FountainText::trimWhite(item.text).isEmpty())
            continue;
        const qsizetype row = index.rowFor(keys, item.y);
        if (row == keys.size()) {
            index.add(item.y, row);
            keys.append(item.y);
        }
        placed.append(&item);
        rowOf.append(row);
    }
    // The items grouped by row, in page order within each row, without a list per row: a page of a
    // Word file has as many rows as paragraphs.
    QList<qsizetype> rowStart(keys.size() + 1, 0);
    for (const qsizetype row : std::as_const(rowOf))
        ++rowStart[row + 1];
    std::partial_sum(rowStart.begin(), rowStart.end(), rowStart.begin());
    QList<const Item*> byRow(placed.size());
    {
        QList<qsizetype> next = rowStart;
        for (qsizetype i = 0; i < placed.size(); ++i)
            byRow[next[rowOf[i]]++] = placed[i];
    }
    QList<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] > keys[b]; });

    QList<Line> made;
    made.reserve(keys.size());
    for (const qsizetype row : order) {
        const std::span<const Item*> items(byRow.data() + rowStart[row],
                                           std::size_t(rowStart[row + 1] - rowStart[row]));
        if (items.size() > 1)
            std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->x < b->x; });
        qsizetype first = 0;
        const auto finish = [&](qsizetype end) {
            QString text;
            if (end - first == 1) {
                // A line of one item (every paragraph of a Word file) needs no joining.
                text = FountainText::normalizeWhitespace(items[first]->text);
            } else {
                double previousEnd = items[first]->x;
                for (qsizetype i = first; i < end; ++i) {
                    if (!text.isEmpty() && items[i]->x - previousEnd > 1.5)
                        text.append(u' ');
                    text.append(FountainText::trimWhite(items[i]->text));
                    previousEnd = items[i]->x + items[i]->width;
                }
                text = FountainText::normalizeWhitespace(text);
            }
            Line line;
            line.page = pageIndex;
            line.x = items[first]->x;
            line.right = items[end - 1]->x + items[end - 1]->width;
            line.y = keys[row];
            line.text = std::move(text);
            line.align = items[first]->align;
            line.styleHint = items[first]->styleHint;
            made.append(std::move(line));
            first = end;
        };
        for (qsizetype i = 1; i < qsizetype(items.size()); ++i) {
            if (items[i]->x - (items[i - 1]->x + items[i - 1]->width) > 18.0)
                finish(i);
        }
        finish(qsizetype(items.size()));
    }
    return made;
}

double typicalLineHeight(const QList<Line>& lines)
{
    QMap<int, int> counts;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].page != lines[i + 1].page)
            continue;
        const double gap = std::floor(lines[i].y - lines[i + 1].y + 0.5);
        if (gap >= 8 && gap <= 16)
            ++counts[int(gap)];
    }
    int best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return bestCount ? double(best) : 12.0;
}

std::optional<double> mostCommon(const QList<double>& values)
{
    QMap<qint64, int> counts;
    for (const double value : values) {
        if (std::isfinite(value))
            ++counts[qint64(std::floor(value * 20 + 0.5))];
    }
    std::optional<qint64> best;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    if (!best)
        return std::nullopt;
    return double(*best) / 20.0;
}

QList<Line> blocks(QList<Line> lines, double lineHeight)
{
    // Merged in place: blocks[0, made) are done, and a long page is not copied into a new list.
    qsizetype made = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (made > 0 && !line.styleHint) {
            Line& block = lines[made - 1];
            const double dy = block.y - line.y;
            const bool openParenthetical = block.text.startsWith(u'(') && !block.text.endsWith(u')');
            const bool lined =
                openParenthetical && line.x > block.x ? line.x - block.x <= 8.0 : std::abs(block.x - line.x) <= 3.0;
            if (dy <= 1.5 * lineHeight && lined) {
                block.text += u' ' + line.text;
                block.y = line.y;
                block.right = std::max(block.right, line.right);
                ++block.lines;
                continue;
            }
        }
        line.lines = 1;
        if (made != i)
            lines[made] = std::move(line);
        ++made;
    }
    lines.resize(made);
    return lines;
}

double actionMargin(const QList<Line>& lines)
{
    QList<double> headings;
    for (const Line& line : lines) {
        if (isSceneHeading(line.text))
            headings.append(line.x);
    }
    if (!headings.isEmpty()) {
        std::stable_sort(headings.begin(), headings.end());
        return headings[headings.size() / 2];
    }
    std::optional<double> smallest;
    for (const Line& line : lines) {
        if (!isSceneNumberToken(line.text))
            smallest = std::min(smallest.value_or(line.x), line.x);
    }
    if (!smallest) {
        for (const Line& line : lines)
            smallest = std::min(smallest.value_or(line.x), line.x);
    }
    return smallest.value_or(0.0);
}

Levels learnLevels(const QList<Line>& blocks, double margin)
{
    QList<double> characters;
    QList<double> parentheticals;
    QList<double> dialogues;
    QList<bool> cues;
    cues.reserve(blocks.size());
    for (const Line& block : blocks)
        cues.append(passesCueTest(block, margin));
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Line& block = blocks[i];
        const double relative = relativeIndent(block, margin);
        const bool opens = block.text.startsWith(u'(');
        if (cues[i])
            characters.append(relative);
        if (opens && relative > 0.4 && !cues[i])
            parentheticals.append(relative);
        if (i > 0 && (cues[i - 1] || blocks[i - 1].text.startsWith(u'(')) && !opens && !cues[i] && relative > 0.3)
            dialogues.append(relative);
    }
    const double character = mostCommon(characters).value_or(2.1);
    const double parenthetical = mostCommon(parentheticals).value_or(1.5);
    const double dialogue = mostCommon(dialogues).value_or(1.0);
    if (dialogue < parenthetical && parenthetical < character)
        return {dialogue, parenthetical, character};
    if (dialogue < character)
        return {dialogue, (dialogue + character) / 2, character};
    return {};
}

QList<Line> stripSceneNumbers(QList<Line> lines, double margin)
{
    QList<bool> kept(lines.size(), true);
    // The lines by their y, so that finding a number's row looks only near it, not at every line; made
    // when the first number is met, as most pages of a Word file have none.
    std::multimap<double, qsizetype> byY;
    bool indexed = false;
    // The first line in page order on the number's row that the test accepts, or none.
    const auto firstOnRow = [&](qsizetype i, const auto& accepts) -> std::optional<qsizetype> {
        if (!std::exchange(indexed, true)) {
            for (qsizetype m = 0; m < lines.size(); ++m) {
                if (!std::isnan(lines[m].y))
                    byY.emplace(lines[m].y, m);
            }
        }
        const double y = lines[i].y;
        std::optional<qsizetype> found;
        if (std::isnan(y))
            return found;
        for (auto it = byY.lower_bound(y - 4.0); it != byY.end() && it->first <= y + 4.0; ++it) {
            const qsizetype m = it->second;
            if (m != i && std::abs(lines[m].y - y) <= 2.0 && accepts(lines[m]) && (!found || m < *found))
                found = m;
        }
        return found;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& number = lines[i];
        if (!isSceneNumberToken(number.text))
            continue;
        if (number.x < margin - 14.4) {
            kept[i] = false;
            if (const auto m = firstOnRow(i, [&](const Line& line) { return line.x >= margin - 7.2; })) {
                QString text = number.text;
                if (text.endsWith(u'.'))
                    text.chop(1);
                lines[*m].sceneNumber = text;
            }
        } else if (number.x > margin + 360.0) {
            if (firstOnRow(i, [](const Line&) { return true; }))
                kept[i] = false;
        }
    }
    // Compacted in place: a long page is not copied into a new list.
    qsizetype out = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!kept[i])
            continue;
        if (out != i)
            lines[out] = std::move(lines[i]);
        ++out;
    }
    lines.resize(out);
    return lines;
}

std::optional<QString> titleFrom(const QList<Line>& lines, const Page& page)
{
    const Line* best = nullptr;
    for (const Line& line : lines) {
        const bool centred = line.align == NativeLayoutImport::Align::Center
            || std::abs((line.x + line.right) / 2 - page.width / 2) < 0.6 * 72;
        if (centred && (!best || line.y > best->y))
            best = &line;
    }
    return best ? std::optional(best->text) : std::nullopt;
}

Classification classify(const Line& block, double relative, std::optional<ElementType> previous, const Levels& levels)
{
    static const IcuRegex toColon = pattern(u"TO:$");
    static const IcuRegex fade = pattern(u"^FADE (IN|OUT)[:.]?$");
    static const IcuRegex cutToBlack = pattern(u"^CUT TO BLACK\\.?$");
    const QString& text = block.text;
    const bool upper = isUpper(text);
    const double half = levels.dialogue * 0.5;
    const bool rightHand = relative > levels.character + 0.9 || block.align == NativeLayoutImport::Align::Right;

    if (block.styleHint)
        return {elementTypeFromName(*block.styleHint), true};
    if (isSceneHeading(text) && relative < half)
        return {ElementType::Scene, true};
    if (upper && (searches(toColon, text) || searches(fade, text) || searches(cutToBlack, text)))
        return {ElementType::Transition, relative < half || rightHand};
    if (upper && rightHand && block.lines == 1)
        return {ElementType::Transition, false};
    if (block.align == NativeLayoutImport::Align::Center)
        return {ElementType::Centered, true};
    if (relative < half)
        return {ElementType::Action, true};

    enum class Level {
        Dialogue,
        Parenthetical,
        Character
    };
    Level nearest = Level::Dialogue;
    double distance = std::abs(levels.dialogue - relative);
    if (std::abs(levels.parenthetical - relative) < distance) {
        nearest = Level::Parenthetical;
        distance = std::abs(levels.parenthetical - relative);
    }
    if (std::abs(levels.character - relative) < distance)
        nearest = Level::Character;

    const bool afterCue = previous == ElementType::Character || previous == ElementType::Parenthetical;
    switch (nearest) {
    case Level::Character:
        if (upper)
            return {ElementType::Character, true};
        return {afterCue ? ElementType::Dialogue : ElementType::Action, false};
    case Level::Parenthetical:
        if (text.startsWith(u'('))
            return {ElementType::Parenthetical, true};
        return {ElementType::Dialogue, false};
    case Level::Dialogue:
        break;
    }
    if (text.startsWith(u'(') && text.endsWith(u')') && previous == ElementType::Character)
        return {ElementType::Parenthetical, false};
    return {ElementType::Dialogue, afterCue || previous == ElementType::Dialogue};
}

} // namespace LayoutImportStages
