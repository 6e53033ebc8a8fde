#include "layout/ScreenplayMeasure.h"

#include "layout/ScreenplayPagination.h"
#include "model/TextComparison.h"

#include <optional>

namespace {

// Whether two elements measure the same: their text and type are the same units.
bool sameMeasure(const ScreenplayElement& a, const ScreenplayElement& b)
{
    if (a.sharesStorageWith(b))
        return true;
    return sameUnits(a.text(), b.text()) && sameUnits(a.type(), b.type());
}

// Whether they also agree on what else the page count reads: being omitted and starting a page.
bool samePageBlock(const ScreenplayElement& a, const ScreenplayElement& b)
{
    if (a.sharesStorageWith(b))
        return true;
    return sameMeasure(a, b) && a.omitted() == b.omitted() && a.pageBreakBefore() == b.pageBreakBefore();
}

} // namespace

QuirewellStats ScreenplayMeasure::stats(const QList<ScreenplayElement>& elements)
{
    const qsizetype oldCount = m_elements.size();
    const qsizetype newCount = elements.size();
    const qsizetype m = std::min(oldCount, newCount);
    // Read with at(): the kept list shares its storage with the caller's, and indexing it as a non-const
    // list would copy it whole on every keystroke.
    qsizetype p = 0;
    while (p < m && samePageBlock(m_elements.at(p), elements[p]))
        ++p;
    qsizetype s = 0;
    while (s < m - p && samePageBlock(m_elements.at(oldCount - 1 - s), elements[newCount - 1 - s]))
        ++s;

    const qsizetype newEnd = newCount - s;
    const qsizetype oldEnd = oldCount - s;
    const QHash<qint64, qsizetype> byID =
        ScreenplayElementRun::indexByID(m_elements, p, oldEnd, newEnd - p > 1);

    QList<int> words;
    QList<int> lines;
    QList<ScreenplayPagination::PageBlock> blocks;
    words.reserve(newCount);
    lines.reserve(newCount);
    blocks.reserve(newCount);
    words.append(m_words.mid(0, p));
    lines.append(m_lines.mid(0, p));
    blocks.append(m_blocks.mid(0, p));
    m_lastMeasured = 0;
    for (qsizetype i = p; i < newEnd; ++i) {
        const ScreenplayElement& element = elements[i];
        // A stretch of one element is matched by place, a longer one by id.
        std::optional<qsizetype> found;
        if (newEnd - p == 1 && oldEnd - p == 1)
            found = p;
        else if (const auto byIDFound = byID.constFind(element.id()); byIDFound != byID.cend())
            found = *byIDFound;
        if (found && sameMeasure(m_elements.at(*found), element)) {
            // A change of flags alone is no new measurement; only its page block changes.
            words.append(m_words.at(*found));
            lines.append(m_lines.at(*found));
            blocks.append(samePageBlock(m_elements.at(*found), element)
                              ? m_blocks.at(*found)
                              : ScreenplayPagination::pageBlock(element, m_lines.at(*found)));
            continue;
        }
        words.append(ScreenplayPagination::wordCount(element.text()));
        lines.append(ScreenplayPagination::wrappedLines(element.text(),
                                                        ScreenplayPagination::charactersPerLine(element.type())));
        blocks.append(ScreenplayPagination::pageBlock(element, lines.last()));
        ++m_lastMeasured;
    }
    words.append(m_words.mid(oldEnd));
    lines.append(m_lines.mid(oldEnd));
    blocks.append(m_blocks.mid(oldEnd));

    m_elements = elements;
    m_words = std::move(words);
    m_lines = std::move(lines);
    m_blocks = std::move(blocks);

    qint64 totalWords = 0;
    for (int w : m_words)
        totalWords += w;
    return {ScreenplayPagination::pageCountOfBlocks(m_blocks), totalWords};
}

QuirewellStats ScreenplayMeasure::oneOffStats(const QList<ScreenplayElement>& elements)
{
    ScreenplayMeasure measure;
    return measure.stats(elements);
}
