#include "shared_adapters/binding/NativeSharedEditorBinding.h"

#include "document/ScreenplayDocument.h"
#include "shared/model/NativeElementEdits.h"

#include <QHash>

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
    // Every line is shown as the shared document holds it: what another writer typed was tidied by their
    // editor, and a line rewritten here alone would differ from the script the others see.
    const QList<ScreenplayElement> current =
        m_document ? m_document->model().elements.toList() : QList<ScreenplayElement>();
    if (auto fast = sameShapeLines(elements, current))
        return std::move(*fast);

    QList<ScreenplayElement> lines;
    QSet<qint64> mayDiffer;
    lines.reserve(elements.size());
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
    out.reserve(n);
    out.append(showing.first(prefix));
    for (qsizetype i = prefix; i < n - suffix; ++i) {
        out.append(elements[i].element);
        mayDiffer.insert(elements[i].element.id());
    }
    out.append(showing.mid(m - suffix));
    const auto refresh = [&](qsizetype i) {
        if (m_changedSinceRender.contains(out[i].id())) {
            out[i] = elements[i].element;
            mayDiffer.insert(out[i].id());
        }
    };
    for (qsizetype i = 0; i < prefix; ++i)
        refresh(i);
    for (qsizetype i = n - suffix; i < n; ++i)
        refresh(i);
    return std::pair{out, mayDiffer};
}
