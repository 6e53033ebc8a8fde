/*
 * Converts between a note's anchor (element id, offset and length) and a range in the whole text,
 * where one separator unit stands between neighbouring elements. The constructor sums the text
 * lengths once. After that the way from id to position is a hash look-up, and the way back from
 * position to element is a binary search over the ends. Both ways clamp into one element's text,
 * so a result never runs across a separator.
 */
#include "editor/ScreenplayScriptNoteTextIndex.h"

#include "model/ScreenplayScriptNote.h"

#include <algorithm>

ScreenplayScriptNoteTextIndex::ScreenplayScriptNoteTextIndex(const QList<ScreenplayElement>& elements)
    : m_elements(elements)
{
    m_ends.reserve(elements.size());
    m_firstByID.reserve(elements.size());
    qint64 p = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const qint64 n = elements[i].text().size();
        m_ends.append(p + n);
        // When an id occurs twice the first element keeps it; a plain insert would let the later
        // one win.
        if (!m_firstByID.contains(elements[i].id()))
            m_firstByID.insert(elements[i].id(), i);
        // The extra unit is the separator: texts of 3 and 5 units end at 3 and 9, the second
        // starting at 4.
        p += n + 1;
    }
    // Takes off the separator counted after the last element; an empty list would otherwise give
    // -1.
    m_total = std::max<qint64>(p - 1, 0);
}

ScriptTextRange ScreenplayScriptNoteTextIndex::globalRange(const ScreenplayScriptNote& note) const
{
    const auto found = m_firstByID.constFind(note.elementId());
    if (found == m_firstByID.cend())
        return {m_total, 0};
    const qint64 n = m_elements[*found].text().size();
    const qint64 start = m_ends[*found] - n;
    const qint64 offset = std::clamp<qint64>(note.offset(), 0, n);
    const qint64 length = std::min(n - offset, std::max<qint64>(note.length(), 0));
    return {start + offset, length};
}

ScreenplayScriptNote ScreenplayScriptNoteTextIndex::note(const ScreenplayScriptNote& note, ScriptTextRange range) const
{
    if (m_elements.isEmpty())
        return note;
    ScreenplayScriptNote result = note;
    // The first element whose end reaches the range's start holds it (ends only grow).
    const auto end = std::lower_bound(m_ends.cbegin(), m_ends.cend(), range.location);
    if (end == m_ends.cend()) {
        const ScreenplayElement& last = m_elements.last();
        result.setElementId(last.id());
        result.setOffset(last.text().size());
        result.setLength(0);
        return result;
    }
    const qsizetype i = end - m_ends.cbegin();
    const qint64 n = m_elements[i].text().size();
    const qint64 offset = std::clamp<qint64>(range.location - (*end - n), 0, n);
    result.setElementId(m_elements[i].id());
    result.setOffset(offset);
    result.setLength(std::min(n - offset, std::max<qint64>(range.length, 0)));
    return result;
}

std::optional<qint64> ScreenplayScriptNoteTextIndex::elementStart(qint64 id) const
{
    const auto found = m_firstByID.constFind(id);
    if (found == m_firstByID.cend())
        return std::nullopt;
    return m_ends[*found] - m_elements[*found].text().size();
}
