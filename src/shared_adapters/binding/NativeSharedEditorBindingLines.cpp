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
                                      const ScreenplayElementList& next)
{
    if (!range || range->location < 0)
        return unchangedEnds(previous, next);
    const qsizetype location = range->location;
    const qsizetype rangeEnd = range->location + range->length;
    qsizetype start = 0;
    std::optional<qsizetype> first;
    qsizetype last = 0;
    qsizetype i = 0;
    for (auto line = next.cbegin(); line != next.cend(); ++line, ++i) {
        const qsizetype end = start + line->text().size();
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
    qsizetype prefix = 0;
    for (auto base = m_base.cbegin(), shown = showing.cbegin();
         prefix < q && elements[prefix].element.id() == base->id() && elements[prefix].element.id() == shown->id();
         ++base, ++shown)
        ++prefix;
    qsizetype suffix = 0;
    for (auto base = m_base.cend(), shown = showing.cend(); suffix < q - prefix; ++suffix) {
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
    for (qsizetype i = 0; i < prefix; ++i)
        refresh(i);
    for (qsizetype i = n - suffix; i < n; ++i)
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
    qsizetype prefix = 0;
    for (auto base = m_base.cbegin(); prefix < q && elements[prefix].element.id() == base->id(); ++base)
        ++prefix;
    qsizetype suffix = 0;
    for (auto base = m_base.cend(); suffix < q - prefix && elements[n - 1 - suffix].element.id() == (--base)->id();)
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
        for (qsizetype i = 0; i < prefix; ++i)
            refresh(i);
        for (qsizetype i = n - suffix; i < n; ++i)
            refresh(i);
    }
#ifndef QT_NO_DEBUG
    for (qsizetype i = 0; i < n; ++i)
        Q_ASSERT_X(lines.at(i) == elements[i].element, "NativeSharedEditorBinding::engineLines",
                   "a line the engine holds differs from the record of it");
#endif
    return lines;
}
