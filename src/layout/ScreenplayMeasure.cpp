#include "layout/ScreenplayMeasure.h"

#include "layout/ScreenplayPagination.h"
#include "model/TextComparison.h"

namespace {

// Whether two elements measure the same: their text and type are the same units.
bool sameMeasure(const ScreenplayElement& a, const ScreenplayElement& b)
{
    return sameUnits(a.text(), b.text()) && sameUnits(a.type(), b.type());
}

} // namespace

QuirewellStats ScreenplayMeasure::stats(const QList<ScreenplayElement>& elements)
{
    const qsizetype oldCount = m_elements.size();
    const qsizetype newCount = elements.size();
    const qsizetype m = std::min(oldCount, newCount);
    qsizetype p = 0;
    while (p < m && sameMeasure(m_elements[p], elements[p]))
        ++p;
    qsizetype s = 0;
    while (s < m - p && sameMeasure(m_elements[oldCount - 1 - s], elements[newCount - 1 - s]))
        ++s;

    const qsizetype newEnd = newCount - s;
    const qsizetype oldEnd = oldCount - s;
    const QHash<qint64, qsizetype> byID =
        ScreenplayElementRun::indexByID(m_elements, p, oldEnd, newEnd - p > 1);

    QList<int> words;
    QList<int> lines;
    words.reserve(newCount);
    lines.reserve(newCount);
    words.append(m_words.mid(0, p));
    lines.append(m_lines.mid(0, p));
    m_lastMeasured = 0;
    for (qsizetype i = p; i < newEnd; ++i) {
        const ScreenplayElement& element = elements[i];
        auto found = byID.constFind(element.id());
        if (found != byID.cend() && sameMeasure(m_elements[*found], element)) {
            words.append(m_words[*found]);
            lines.append(m_lines[*found]);
            continue;
        }
        words.append(ScreenplayPagination::wordCount(element.text()));
        lines.append(ScreenplayPagination::wrappedLines(element.text(),
                                                        ScreenplayPagination::charactersPerLine(element.type())));
        ++m_lastMeasured;
    }
    words.append(m_words.mid(oldEnd));
    lines.append(m_lines.mid(oldEnd));

    m_elements = elements;
    m_words = std::move(words);
    m_lines = std::move(lines);

    qint64 totalWords = 0;
    for (int w : m_words)
        totalWords += w;
    return {ScreenplayPagination::pageCount(m_elements, m_lines), totalWords};
}

QuirewellStats ScreenplayMeasure::oneOffStats(const QList<ScreenplayElement>& elements)
{
    ScreenplayMeasure measure;
    return measure.stats(elements);
}
