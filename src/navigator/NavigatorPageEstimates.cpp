#include "navigator/NavigatorPageEstimates.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayPagination.h"
#include "navigator/ElementStretchSince.h"

#include <algorithm>
#include <utility>

namespace {

int linesOf(const ScreenplayElement& element)
{
    const ScreenplayFormatting::ElementMetrics metrics = ScreenplayFormatting::metrics(element.type());
    const int perLine = std::max(1, int(metrics.width * 10));
    return ScreenplayPagination::wrappedLines(element.text(), perLine) + metrics.spaceBefore;
}

} // namespace

bool NavigatorPageEstimates::update(const ScreenplayElementList& elements)
{
    // The stretch that changed lies between the elements that still share their storage at both ends.
    // Told a chunk at a time, where the two lists share their chunks.
    const qsizetype prefix = m_elements.sharedPrefix(elements);
    const qsizetype suffix = m_elements.sharedSuffix(elements, std::min(m_elements.size(), elements.size()) - prefix);
    return update(elements, prefix, suffix);
}

bool NavigatorPageEstimates::update(const ScreenplayElementList& elements, const ElementStretchSince& changed)
{
    if (!changed.known() || changed.countRead() != m_elements.size() || changed.count() != elements.size())
        return update(elements);
    return update(elements, changed.prefix(), changed.suffix());
}

bool NavigatorPageEstimates::update(const ScreenplayElementList& elements, qsizetype prefix, qsizetype suffix)
{
    const qsizetype oldCount = m_elements.size();
    const qsizetype newCount = elements.size();
    if (prefix == oldCount && prefix == newCount)
        return false;

    const qsizetype oldMiddle = oldCount - prefix - suffix;
    const qsizetype newMiddle = newCount - prefix - suffix;
    bool sameIDs = oldMiddle == newMiddle;
    QList<int> middle;
    middle.reserve(newMiddle);
    for (qsizetype i = 0; i < newMiddle; ++i) {
        const ScreenplayElement& element = elements[prefix + i];
        middle.append(linesOf(element));
        if (sameIDs && element.id() != m_elements.at(prefix + i).id())
            sameIDs = false;
    }
    m_wrapped += newMiddle;
    if (oldMiddle != newMiddle) {
        // The tail keeps its old starts at its new places, so that the walk below can tell where it
        // lands on them again.
        m_lines.remove(prefix, oldMiddle);
        m_lines.insert(prefix, newMiddle, 0);
        m_start.remove(prefix, std::min(oldMiddle, m_start.size() - prefix));
        m_start.insert(prefix, newMiddle, -1);
        m_linesBefore.resize(oldCount + 1);
        m_linesBefore.remove(prefix + 1, oldMiddle);
        m_linesBefore.insert(prefix + 1, newMiddle, -1);
    }
    std::copy(middle.cbegin(), middle.cend(), m_lines.begin() + prefix);

    m_start.resize(newCount);
    m_linesBefore.resize(newCount + 1);
    m_linesBefore[0] = 0;
    bool pagesMoved = !sameIDs;
    for (qsizetype i = prefix; i < newCount; ++i) {
        // A forced page break puts the element at the top of the next page, as the page layout does,
        // unless it already stands at the top of one.
        qint64 start = m_linesBefore[i];
        if (elements[i].pageBreakBefore() == true && start % linesPerPage != 0)
            start += linesPerPage - start % linesPerPage;
        const qint64 oldStart = std::exchange(m_start[i], start);
        if (oldStart < 0 || oldStart / linesPerPage != start / linesPerPage)
            pagesMoved = true;
        const qint64 oldNext = std::exchange(m_linesBefore[i + 1], start + m_lines[i]);
        // Past the edit, an element that starts where it started before leaves everything after it
        // where it was: a keystroke costs the edited stretch, not the rest of the script.
        if (i + 1 >= prefix + newMiddle && i + 1 < newCount && oldNext == m_linesBefore[i + 1])
            break;
    }

    m_elements = elements;
    // Typing changes texts, not ids: the index of ids is rebuilt only when ids came, went or moved.
    if (!sameIDs) {
        m_firstIndex.clear();
        m_firstIndex.reserve(newCount);
        // From the end, so that the first position of a repeated id wins.
        for (qsizetype i = newCount - 1; i >= 0; --i)
            m_firstIndex.insert(m_elements.at(i).id(), i);
    }
    return pagesMoved;
}

int NavigatorPageEstimates::page(qint64 id) const
{
    const qsizetype index = m_firstIndex.value(id, m_elements.size());
    const qint64 start = index < m_start.size() ? m_start[index] : m_linesBefore.value(index, 0);
    return int(start / linesPerPage) + 1;
}
