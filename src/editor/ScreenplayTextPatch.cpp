#include "editor/ScreenplayTextPatch.h"

#include "editor/NativeElementEdits.h"
#include "editor/ScreenplayEditorText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

qsizetype span(const QList<ScreenplayElement>& elements, qsizetype k)
{
    return elements[k].text().size() + (k + 1 < elements.size() ? 1 : 0);
}

qsizetype spans(const QList<ScreenplayElement>& elements, qsizetype from, qsizetype to)
{
    qsizetype sum = 0;
    for (qsizetype k = from; k < to; ++k)
        sum += span(elements, k);
    return sum;
}

ScreenplayTextPatch makePatch(const QList<ScreenplayElement>& old, const QList<ScreenplayElement>& next,
                              qsizetype oldStart, qsizetype oldEnd, qsizetype newStart, qsizetype newEnd)
{
    ScreenplayTextPatch patch;
    patch.location = spans(old, 0, oldStart);
    patch.length = spans(old, oldStart, oldEnd);
    patch.replacement = next.mid(newStart, newEnd - newStart);
    patch.endsWithParagraphEnd = newEnd < next.size();
    patch.written = {newStart, newEnd};
    return patch;
}

qsizetype indexOfID(const QList<ScreenplayElement>& elements, qint64 id, qsizetype* position)
{
    qsizetype pos = 0;
    for (qsizetype k = 0; k < elements.size(); ++k) {
        if (elements[k].id() == id) {
            *position = pos;
            return k;
        }
        pos += elements[k].text().size() + 1;
    }
    return -1;
}

} // namespace

qsizetype ScreenplayTextPatch::textLength(const QList<ScreenplayElement>& elements)
{
    if (elements.isEmpty())
        return 0;
    qsizetype sum = 0;
    for (const ScreenplayElement& element : elements)
        sum += element.text().size() + 1;
    return sum - 1;
}

std::optional<ScreenplayTextPatch> ScreenplayTextPatch::between(const QList<ScreenplayElement>& old,
                                                                const QList<ScreenplayElement>& next,
                                                                std::pair<qsizetype, qsizetype> ends)
{
    if (old.isEmpty() || next.isEmpty())
        return std::nullopt;
    const auto [prefix, suffix] = ends;
    const qsizetype oldEnd = old.size() - suffix;
    const qsizetype newEnd = next.size() - suffix;
    const qsizetype start = suffix == 0 && prefix > 0 ? prefix - 1 : prefix;
    return makePatch(old, next, start, oldEnd, start, newEnd);
}

std::optional<QList<ScreenplayTextPatch>> ScreenplayTextPatch::runs(const QList<ScreenplayElement>& old,
                                                                    const QList<ScreenplayElement>& next,
                                                                    const std::optional<QSet<qint64>>& mayDiffer)
{
    const qsizetype n = old.size();
    const qsizetype m = next.size();
    if (n == 0 || m == 0)
        return std::nullopt;

    struct Span {
        qsizetype oldStart, oldEnd, newStart, newEnd;
    };
    QList<Span> spansFound;
    std::optional<std::pair<qsizetype, qsizetype>> open;
    const auto openAt = [&](qsizetype i, qsizetype j) {
        if (!open)
            open = std::pair{i, j};
    };
    const auto closeAt = [&](qsizetype i, qsizetype j) {
        if (open) {
            spansFound.append({open->first, i, open->second, j});
            open.reset();
        }
    };

    bool setsBuilt = false;
    bool setsValid = false;
    QSet<qint64> oldIDs;
    QSet<qint64> newIDs;
    const auto buildSets = [&] {
        if (setsBuilt)
            return;
        setsBuilt = true;
        for (const ScreenplayElement& e : old)
            oldIDs.insert(e.id());
        for (const ScreenplayElement& e : next)
            newIDs.insert(e.id());
        setsValid = oldIDs.size() == n && newIDs.size() == m;
    };

    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        if (i < n && j < m && old[i].id() == next[j].id()) {
            const qint64 id = old[i].id();
            const bool compare = !mayDiffer || mayDiffer->contains(id);
            const bool changed = compare && !NativeElementEdits::sameLine(old[i], next[j]);
            if (changed)
                openAt(i, j);
            else
                closeAt(i, j);
            ++i;
            ++j;
            continue;
        }
        if (i >= n && j >= m)
            break;
        buildSets();
        if (setsValid && i < n && !newIDs.contains(old[i].id())) {
            openAt(i, j);
            ++i;
        } else if (setsValid && j < m && !oldIDs.contains(next[j].id())) {
            openAt(i, j);
            ++j;
        } else {
            return std::nullopt;
        }
    }
    closeAt(n, m);

    if (spansFound.isEmpty())
        return QList<ScreenplayTextPatch>{};
    Span& lastSpan = spansFound.last();
    if (lastSpan.oldEnd == n && lastSpan.oldStart > 0) {
        --lastSpan.oldStart;
        --lastSpan.newStart;
        if (spansFound.size() >= 2 && spansFound[spansFound.size() - 2].oldEnd == lastSpan.oldStart) {
            const Span earlier = spansFound[spansFound.size() - 2];
            const Span merged{earlier.oldStart, lastSpan.oldEnd, earlier.newStart, lastSpan.newEnd};
            spansFound.removeLast();
            spansFound.last() = merged;
        }
    }
    QList<ScreenplayTextPatch> patches;
    patches.reserve(spansFound.size());
    for (const Span& s : spansFound)
        patches.append(makePatch(old, next, s.oldStart, s.oldEnd, s.newStart, s.newEnd));
    return patches;
}

std::optional<qsizetype> ScreenplayTextPatch::carry(qsizetype offset, const QList<ScreenplayElement>& old,
                                                    const QList<ScreenplayElement>& next)
{
    qsizetype pos = 0;
    const ScreenplayElement* carried = nullptr;
    qsizetype within = 0;
    for (const ScreenplayElement& e : old) {
        if (offset <= pos + e.text().size()) {
            carried = &e;
            within = std::max<qsizetype>(0, offset - pos);
            break;
        }
        pos += e.text().size() + 1;
    }
    if (!carried)
        return std::nullopt;
    qsizetype newPos = 0;
    const qsizetype index = indexOfID(next, carried->id(), &newPos);
    if (index < 0)
        return std::nullopt;
    const QString& newText = next[index].text();
    const NativeElementEdits::Splice edit = NativeElementEdits::splice(carried->text(), newText);
    if (edit.index < within) {
        if (within < edit.index + edit.remove) {
            within = std::min(within, newText.size());
            if (within < newText.size() && newText.at(within).isLowSurrogate())
                --within;
        } else {
            within += edit.insert.size() - edit.remove;
        }
    }
    return newPos + within;
}

void ScreenplayTextPatch::apply(QTextDocument& document) const
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const qsizetype end = location + length;
    const auto insertFrom = [&](qsizetype first) {
        for (qsizetype i = first; i < replacement.size(); ++i) {
            const ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::elementFormats(replacement[i]);
            cursor.insertBlock(formats.block, formats.chars);
            cursor.insertText(ScreenplayEditorText::paragraphText(replacement[i].text()), formats.chars);
        }
    };
    if (endsWithParagraphEnd && location > 0 && replacement.isEmpty()) {
        // Removed from the paragraph end before them, so the paragraph after them stays as it is.
        cursor.setPosition(int(location - 1));
        cursor.setPosition(int(end - 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (endsWithParagraphEnd && location > 0 && length == 0) {
        // Inserted after the paragraph end before them.
        cursor.setPosition(int(location - 1));
        insertFrom(0);
    } else if (endsWithParagraphEnd && length > 0 && !replacement.isEmpty()) {
        // The last paragraph end stays: the new paragraphs take the place of the old ones before it.
        cursor.setPosition(int(location));
        cursor.setPosition(int(end - 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const ScreenplayEditorText::ParagraphFormats formats = ScreenplayEditorText::elementFormats(replacement[0]);
        cursor.setBlockFormat(formats.block);
        cursor.setBlockCharFormat(formats.chars);
        cursor.insertText(ScreenplayEditorText::paragraphText(replacement[0].text()), formats.chars);
        insertFrom(1);
    } else {
        // At the start or the end of the text: the paragraph after the stretch, if any, keeps its formats.
        const QTextBlock follower = document.findBlock(int(end));
        const ScreenplayEditorText::ParagraphFormats followerFormats{follower.blockFormat(), follower.charFormat()};
        cursor.setPosition(int(location));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (endsWithParagraphEnd) {
            cursor.setBlockFormat(followerFormats.block);
            cursor.setBlockCharFormat(followerFormats.chars);
        }
        ScreenplayEditorText::insertElements(cursor, replacement, endsWithParagraphEnd, followerFormats);
    }
    cursor.endEditBlock();
}
