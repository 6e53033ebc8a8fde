#include "shared_adapters/binding/NativeSharedEditorBinding.h"

#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayBehavior.h"
#include "editor/ScreenplayTextView.h"
#include "shared/model/NativeElementEdits.h"

#include <QHash>

#include <map>

namespace {

bool isBoundary(const ScreenplayElement& line)
{
    return line.type() == QLatin1String("scene") || line.type() == QLatin1String("transition");
}

ScreenplayElement normalised(const ScreenplayElement& element)
{
    return NativeScreenplayBehavior::normalizeElementContent({element}).constFirst();
}

// Runs the continuation pass over lines[lo, hi) with a fresh cue map; adds every line's id to `ids`.
void continueSection(QList<ScreenplayElement>& lines, qsizetype lo, qsizetype hi, QSet<qint64>& ids,
                     const std::optional<NativeScreenplayBehavior::TypingHold>& hold)
{
    NativeScreenplayBehavior::CharacterCues cues;
    const QList<ScreenplayElement> section = lines.mid(lo, hi - lo);
    const QList<ScreenplayElement> result = NativeScreenplayBehavior::applyAutomaticCharacterContinuations(section, cues, hold);
    for (qsizetype k = 0; k < result.size(); ++k) {
        if (!NativeSharedEditorBinding::sameLine(lines[lo + k], result[k]))
            lines[lo + k] = result[k];
        ids.insert(result[k].id());
    }
}

} // namespace

std::optional<NativeScreenplayBehavior::TypingHold> NativeSharedEditorBinding::typingHold() const
{
    return m_textView ? m_textView->typingHold() : std::nullopt;
}

bool NativeSharedEditorBinding::sameLine(const ScreenplayElement& a, const ScreenplayElement& b)
{
    return NativeElementEdits::sameLine(a, b);
}

bool NativeSharedEditorBinding::sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData() || a.isEmpty())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameLine(a[i], b[i]))
            return false;
    }
    return true;
}

std::optional<std::pair<qsizetype, qsizetype>>
NativeSharedEditorBinding::editedSpan(std::optional<EditedRange> range, const QList<ScreenplayElement>& previous,
                                      const QList<ScreenplayElement>& next)
{
    if (!range || range->location < 0) {
        const qsizetype m = std::min(previous.size(), next.size());
        qsizetype prefix = 0;
        while (prefix < m && sameLine(previous[prefix], next[prefix]))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < m - prefix
               && sameLine(previous[previous.size() - 1 - suffix], next[next.size() - 1 - suffix]))
            ++suffix;
        return std::pair{prefix, suffix};
    }
    const qsizetype location = range->location;
    const qsizetype rangeEnd = range->location + range->length;
    qsizetype start = 0;
    std::optional<qsizetype> first;
    qsizetype last = 0;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const qsizetype end = start + next[i].text().size();
        if (rangeEnd < start)
            break;
        if (end >= location) {
            if (!first)
                first = i;
            last = i;
        }
        start = end + 1;
    }
    if (!first)
        return std::nullopt;
    const qsizetype prefix = *first;
    const qsizetype suffix = next.size() - 1 - last;
    if (prefix + suffix > previous.size())
        return std::nullopt;
    return std::pair{prefix, suffix};
}

void NativeSharedEditorBinding::noteMarks(const QList<NativeVisibleElement>& elements)
{
    QList<NativeVisibleElement> marks;
    for (const NativeVisibleElement& element : elements) {
        if (element.restored || element.versions.size() > 1)
            marks.append(element);
    }
    if (marks == m_marks)
        return;
    m_marks = marks;
    m_lineMarks.clear();
    for (const NativeVisibleElement& mark : std::as_const(m_marks)) {
        QList<QString> versions;
        for (const NativeVersion& version : mark.versions)
            versions.append(version.text);
        m_lineMarks.append(NativeSharedLineMark{mark.element, mark.restored, versions});
    }
    if (m_onMarks)
        m_onMarks(m_lineMarks);
}

std::pair<QList<ScreenplayElement>, QSet<qint64>>
NativeSharedEditorBinding::shownLines(const QList<NativeVisibleElement>& elements) const
{
    const QList<ScreenplayElement> current = m_document ? m_document->model().elements : QList<ScreenplayElement>();
    if (auto fast = sameShapeLines(elements, current))
        return std::move(*fast);

    QList<ScreenplayElement> lines;
    QList<std::optional<qsizetype>> positions;
    QSet<qint64> mayDiffer;
    lines.reserve(elements.size());
    positions.reserve(elements.size());
    qsizetype expected = 0;
    std::optional<QHash<qint64, qsizetype>> baseIndex;
    const bool matchable = current.size() == m_base.size();

    for (const NativeVisibleElement& visibleElement : elements) {
        const qint64 id = visibleElement.element.id();
        std::optional<qsizetype> j;
        if (matchable) {
            if (expected < m_base.size() && m_base[expected].id() == id) {
                j = expected;
            } else {
                if (!baseIndex) {
                    // Built once, on the first miss; the first line of a repeated id wins.
                    baseIndex.emplace();
                    for (qsizetype k = m_base.size() - 1; k >= 0; --k)
                        (*baseIndex)[m_base[k].id()] = k;
                }
                const auto found = baseIndex->constFind(id);
                if (found != baseIndex->cend())
                    j = *found;
            }
        }
        if (j) {
            expected = *j + 1;
            const bool unchanged = !m_changedSinceRender.contains(id) && current[*j].id() == id
                && (m_changesComplete || sameLine(m_base[*j], visibleElement.element));
            lines.append(unchanged ? current[*j] : normalised(visibleElement.element));
            positions.append(j);
            if (!unchanged)
                mayDiffer.insert(id);
        } else {
            lines.append(normalised(visibleElement.element));
            positions.append(std::nullopt);
            mayDiffer.insert(id);
        }
    }

    // Sections: each starts at the first line or at a scene heading or transition.
    QList<qsizetype> starts{0};
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (isBoundary(lines[k]))
            starts.append(k);
    }
    QList<qsizetype> sectionOf(lines.size());
    for (qsizetype s = 0, k = 0; k < lines.size(); ++k) {
        while (s + 1 < starts.size() && starts[s + 1] <= k)
            ++s;
        sectionOf[k] = s;
    }
    QSet<qsizetype> dirty;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        bool moved;
        if (k == 0)
            moved = !positions[0] || *positions[0] != 0;
        else
            moved = !positions[k] || !positions[k - 1] || *positions[k - 1] + 1 != *positions[k];
        if (moved || mayDiffer.contains(lines[k].id())) {
            dirty.insert(sectionOf[k]);
            if (sectionOf[k] > 0)
                dirty.insert(sectionOf[k] - 1);
        }
    }
    if (!positions.isEmpty() && (!positions.constLast() || *positions.constLast() != current.size() - 1))
        dirty.insert(starts.size() - 1);

    QList<qsizetype> order(dirty.cbegin(), dirty.cend());
    std::sort(order.begin(), order.end());
    const std::optional<NativeScreenplayBehavior::TypingHold> hold = typingHold();
    for (const qsizetype s : std::as_const(order)) {
        const qsizetype hi = s + 1 < starts.size() ? starts[s + 1] : lines.size();
        continueSection(lines, starts[s], hi, mayDiffer, hold);
    }
    return {lines, mayDiffer};
}

std::optional<std::pair<QList<ScreenplayElement>, QSet<qint64>>>
NativeSharedEditorBinding::sameShapeLines(const QList<NativeVisibleElement>& elements,
                                          const QList<ScreenplayElement>& showing) const
{
    const qsizetype n = elements.size();
    const qsizetype m = showing.size();
    if (!m_changesComplete || m != m_base.size())
        return std::nullopt;
    const qsizetype q = std::min(n, m);
    qsizetype prefix = 0;
    while (prefix < q && elements[prefix].element.id() == m_base[prefix].id()
           && elements[prefix].element.id() == showing[prefix].id())
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < q - prefix) {
        const qint64 id = elements[n - 1 - suffix].element.id();
        if (id != m_base[m - 1 - suffix].id() || id != showing[m - 1 - suffix].id())
            break;
        ++suffix;
    }
    if (n - prefix - suffix > sameShapeMiddle || m - prefix - suffix > sameShapeMiddle)
        return std::nullopt;

    QList<ScreenplayElement> out;
    QSet<qint64> mayDiffer;
    QList<qsizetype> touched;
    out.reserve(n);
    out.append(showing.first(prefix));
    for (qsizetype i = prefix; i < n - suffix; ++i) {
        out.append(normalised(elements[i].element));
        mayDiffer.insert(elements[i].element.id());
        touched.append(i);
    }
    out.append(showing.mid(m - suffix));
    if (prefix < n && (n - suffix != prefix || m - suffix != prefix))
        touched.append(prefix);
    if (suffix != 0 && n - suffix > 0)
        touched.append(n - suffix);
    const auto refresh = [&](qsizetype i) {
        if (m_changedSinceRender.contains(out[i].id())) {
            out[i] = normalised(elements[i].element);
            mayDiffer.insert(out[i].id());
            touched.append(i);
        }
    };
    for (qsizetype i = 0; i < prefix; ++i)
        refresh(i);
    for (qsizetype i = n - suffix; i < n; ++i)
        refresh(i);

    // The section around each touched line, and the section before it.
    std::map<qsizetype, qsizetype> sections;
    const auto boundaryAtOrBefore = [&](qsizetype from) {
        for (qsizetype k = from; k >= 1; --k) {
            if (isBoundary(out[k]))
                return k;
        }
        return qsizetype(0);
    };
    for (const qsizetype t : std::as_const(touched)) {
        if (t < 0 || t >= out.size())
            continue;
        const qsizetype lo = boundaryAtOrBefore(t);
        qsizetype hi = out.size();
        for (qsizetype k = t + 1; k < out.size(); ++k) {
            if (isBoundary(out[k])) {
                hi = k;
                break;
            }
        }
        sections.emplace(lo, hi);
        if (lo > 0)
            sections.emplace(boundaryAtOrBefore(lo - 1), lo);
    }
    const std::optional<NativeScreenplayBehavior::TypingHold> hold = typingHold();
    for (const auto& [lo, hi] : sections)
        continueSection(out, lo, hi, mayDiffer, hold);
    return std::pair{out, mayDiffer};
}
