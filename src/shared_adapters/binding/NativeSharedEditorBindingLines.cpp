#include "shared_adapters/binding/NativeSharedEditorBinding.h"

#include "document/ScreenplayDocument.h"
#include "model/ScreenplayElementLines.h"
#include "shared/model/NativeElementEdits.h"

#include <QHash>

bool NativeSharedEditorBinding::sameLine(const ScreenplayElement& a, const ScreenplayElement& b)
{
    return NativeElementEdits::sameLine(a, b);
}

bool NativeSharedEditorBinding::sameLines(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    if (a.size() != b.size())
        return false;
    if (a.sharesStorageWith(b) || a.isEmpty())
        return true;
    // Lines held in shared storage are the same lines: only the stretch between is compared.
    const qsizetype prefix = a.sharedPrefix(b);
    const qsizetype end = a.size() - a.sharedSuffix(b, a.size() - prefix);
    for (qsizetype i = prefix; i < end; ++i) {
        if (!sameLine(a[i], b[i]))
            return false;
    }
    return true;
}

std::optional<std::pair<qsizetype, qsizetype>>
NativeSharedEditorBinding::editedSpan(std::optional<EditedRange> range, const ScreenplayElementList& previous,
                                      const ScreenplayElementList& next, std::optional<LineStart>* hint)
{
    if (!range || range->location < 0)
        return unchangedEnds(previous, next);
    const qsizetype location = range->location;
    const qsizetype rangeEnd = range->location + range->length;
    qsizetype start = 0;
    qsizetype i = 0;
    // Lines before the hinted one that `next` shares with the hint's lines start where they did: the
    // count goes on from there when the edit lies past it (typing in one line counts one line).
    if (hint && *hint && (*hint)->index < next.size() && (*hint)->start <= location
        && next.sharedPrefix((*hint)->lines) >= (*hint)->index) {
        i = (*hint)->index;
        start = (*hint)->start;
    }
    std::optional<qsizetype> first;
    qsizetype firstStart = 0;
    qsizetype last = 0;
    for (auto line = next.cbegin() + i; line != next.cend(); ++line, ++i) {
        const qsizetype end = start + line->text().size();
        if (rangeEnd < start)
            break;
        if (end >= location) {
            if (!first) {
                first = i;
                firstStart = start;
            }
            last = i;
        }
        start = end + 1;
    }
    if (!first)
        return std::nullopt;
    if (hint)
        *hint = LineStart{next, *first, firstStart};
    const qsizetype prefix = *first;
    const qsizetype suffix = next.size() - 1 - last;
    if (prefix + suffix > previous.size())
        return std::nullopt;
    return std::pair{prefix, suffix};
}

void NativeSharedEditorBinding::noteMarks(const QList<NativeVisibleElement>& elements,
                                          std::optional<NativeKeptEnds> kept)
{
    const qsizetype n = elements.size();
    const qsizetype before = m_rendered ? m_rendered->count : 0;
    if (kept && (m_markPlaces.size() != m_marks.size() || !m_rendered))
        kept.reset();
    // Lines kept in place since the marks were noted keep their marks: only the stretch between is looked at.
    const qsizetype front = kept ? std::min(kept->front, n) : 0;
    const qsizetype back = kept ? std::min({kept->back, n - front, before - front}) : 0;
    QList<NativeVisibleElement> marks;
    QList<qsizetype> places;
    for (qsizetype k = 0; k < m_marks.size() && kept && m_markPlaces[k] < front; ++k) {
        marks.append(m_marks[k]);
        places.append(m_markPlaces[k]);
    }
    for (qsizetype i = front; i < n - back; ++i) {
        const NativeVisibleElement& element = elements[i];
        if (element.restored || element.versions.size() > 1) {
            marks.append(element);
            places.append(i);
        }
    }
    for (qsizetype k = 0; k < m_marks.size() && kept; ++k) {
        if (m_markPlaces[k] >= before - back) {
            marks.append(m_marks[k]);
            places.append(m_markPlaces[k] + n - before);
        }
    }
    m_markPlaces = std::move(places);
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

std::pair<ScreenplayElementList, QSet<qint64>>
NativeSharedEditorBinding::shownLines(const QList<NativeVisibleElement>& elements) const
{
    // Every line is shown as the shared document holds it: what another writer typed was tidied by their
    // editor, and a line rewritten here alone would differ from the script the others see.
    const ScreenplayElementList current = m_document ? m_document->model().elements : ScreenplayElementList();
    if (auto fast = sameShapeLines(elements, current))
        return std::move(*fast);

    ScreenplayElementList lines;
    QSet<qint64> mayDiffer;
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
                && (m_changesComplete || sameLine(m_base[*j], visibleElement.element))
                && sameLine(current[*j], visibleElement.element);
            lines.append(unchanged ? current[*j] : visibleElement.element);
            if (!unchanged)
                mayDiffer.insert(id);
        } else {
            lines.append(visibleElement.element);
            mayDiffer.insert(id);
        }
    }
    return {lines, mayDiffer};
}

std::optional<std::pair<ScreenplayElementList, QSet<qint64>>>
NativeSharedEditorBinding::sameShapeLines(const QList<NativeVisibleElement>& elements,
                                          const ScreenplayElementList& showing) const
{
    const qsizetype n = elements.size();
    const qsizetype m = showing.size();
    if (!m_changesComplete || m != m_base.size())
        return std::nullopt;
    const qsizetype q = std::min(n, m);
    // Lines kept since the last render have their ids in all three: the look starts past them.
    const std::optional<NativeKeptEnds> kept = keptSinceRender(elements, showing);
    const qsizetype keptFront = kept ? std::min(kept->front, q) : 0;
    const qsizetype keptBack = kept ? std::min(kept->back, q - keptFront) : 0;
    // Of equal lengths, the kept lines at the end stand in the same places in all three.
    const qsizetype prefixEnd = n == m ? q - keptBack : q;
    qsizetype prefix = keptFront;
    for (auto base = m_base.cbegin() + prefix, shown = showing.cbegin() + prefix; prefix < prefixEnd
         && elements[prefix].element.id() == base->id() && elements[prefix].element.id() == shown->id();
         ++base, ++shown)
        ++prefix;
    if (n == m && prefix == prefixEnd)
        prefix = q;
    qsizetype suffix = std::min(keptBack, q - prefix);
    for (auto base = m_base.cend() - suffix, shown = showing.cend() - suffix; suffix < q - prefix; ++suffix) {
        const qint64 id = elements[n - 1 - suffix].element.id();
        if (id != (--base)->id() || id != (--shown)->id())
            break;
    }
    if (n - prefix - suffix > sameShapeMiddle || m - prefix - suffix > sameShapeMiddle)
        return std::nullopt;

    // The lines shown, their chunks shared, with the middle stretch put in the engine's lines.
    ScreenplayElementList out = showing;
    QSet<qint64> mayDiffer;
    ScreenplayElementList middle;
    for (qsizetype i = prefix; i < n - suffix; ++i) {
        middle.append(elements[i].element);
        mayDiffer.insert(elements[i].element.id());
    }
    out.replace(prefix, m - prefix - suffix, middle);
    // Outside the middle stretch the shown lines' ids are the engine's.
    const auto refresh = [&](qsizetype i) {
        const qint64 id = elements[i].element.id();
        if (m_changedSinceRender.contains(id)) {
            out.replace(i, elements[i].element);
            mayDiffer.insert(id);
        }
    };
    // Lines kept in place since the render were changed by no change since: none of them needs a look.
    for (qsizetype i = keptFront; i < std::min(prefix, n - keptBack); ++i)
        refresh(i);
    for (qsizetype i = n - suffix; i < n - keptBack; ++i)
        refresh(i);
    return std::pair{out, mayDiffer};
}

ScreenplayElementList NativeSharedEditorBinding::engineLines(const QList<NativeVisibleElement>& elements) const
{
    const qsizetype n = elements.size();
    const qsizetype m = m_base.size();
    // Without every change since the render, a line the engine changed may be missing from the record.
    if (!m_changesComplete)
        return Reading{{}, elements, 0}.lines();
    const qsizetype q = std::min(n, m);
    const std::optional<NativeKeptEnds> kept = keptSinceRender(elements, std::nullopt);
    const qsizetype keptFront = kept ? std::min(kept->front, q) : 0;
    const qsizetype keptBack = kept ? std::min(kept->back, q - keptFront) : 0;
    const qsizetype prefixEnd = n == m ? q - keptBack : q;
    qsizetype prefix = keptFront;
    for (auto base = m_base.cbegin() + prefix; prefix < prefixEnd && elements[prefix].element.id() == base->id();
         ++base)
        ++prefix;
    if (n == m && prefix == prefixEnd)
        prefix = q;
    qsizetype suffix = std::min(keptBack, q - prefix);
    for (auto base = m_base.cend() - suffix;
         suffix < q - prefix && elements[n - 1 - suffix].element.id() == (--base)->id();)
        ++suffix;
    if (n - prefix - suffix > sameShapeMiddle || m - prefix - suffix > sameShapeMiddle)
        return Reading{{}, elements, 0}.lines();

    ScreenplayElementList lines = m_base;
    ScreenplayElementList middle;
    for (qsizetype i = prefix; i < n - suffix; ++i)
        middle.append(elements[i].element);
    lines.replace(prefix, m - prefix - suffix, middle);
    if (!m_changedSinceRender.isEmpty()) {
        const auto refresh = [&](qsizetype i) {
            if (m_changedSinceRender.contains(elements[i].element.id()))
                lines.replace(i, elements[i].element);
        };
        for (qsizetype i = keptFront; i < std::min(prefix, n - keptBack); ++i)
            refresh(i);
        for (qsizetype i = n - suffix; i < n - keptBack; ++i)
            refresh(i);
    }
#ifndef QT_NO_DEBUG
    for (qsizetype i = 0; i < n; ++i)
        Q_ASSERT_X(lines.at(i) == elements[i].element, "NativeSharedEditorBinding::engineLines",
                   "a line the engine holds differs from the record of it");
#endif
    return lines;
}

std::optional<NativeKeptEnds>
NativeSharedEditorBinding::keptSinceRender(const QList<NativeVisibleElement>& elements,
                                           std::optional<ScreenplayElementList> shown) const
{
    // The render left m_base and the document's lines with the ids of its reading, line for line; lines
    // the engine kept in place since, that m_base and the shown lines still share the storage of, so
    // still have them. Only the latest reading's lines are counted so.
    if (!m_rendered || !m_keptSinceRender || !elements.isSharedWith(m_latest.elements)
        || m_rendered->base.size() != m_rendered->count || (shown && m_rendered->shown.size() != m_rendered->count))
        return std::nullopt;
    qsizetype front = std::min(m_keptSinceRender->front, m_rendered->base.sharedPrefix(m_base));
    qsizetype back = std::min(m_keptSinceRender->back, m_rendered->base.sharedSuffix(m_base, m_base.size()));
    if (shown) {
        front = std::min(front, m_rendered->shown.sharedPrefix(*shown));
        back = std::min(back, m_rendered->shown.sharedSuffix(*shown, shown->size()));
    }
    return NativeKeptEnds{front, back};
}
