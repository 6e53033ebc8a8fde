/*
 * Turns the difference between two element lists into replacements of stretches of the editor
 * text, carries a caret offset across the same change, and writes a patch into a QTextDocument.
 * One way in takes the shared ends from the caller and yields a single patch; the other walks both
 * lists by id and yields one patch per changed run. Both measure text as each element's UTF-16
 * units plus one paragraph end between elements, so offsets match document positions only while
 * the document holds the old list's text. Patches of one set are all measured in that old text, so
 * they go in from the last to the first.
 */
#include "editor/ScreenplayTextPatch.h"

#include "editor/NativeElementEdits.h"
#include "editor/ScreenplayEditorText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The last element has no paragraph end after it, so it counts only its text; every other one
// counts one unit more.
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

// Both ranges are half-open element indices. With old texts "A", "BB", "C" and the old range 1 to
// 2, the location is 2 (past "A" and its paragraph end) and the length 3 ("BB" and its paragraph
// end).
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

// Writes `position` only when the id is found, and takes the first element that has it. Each
// element passed counts its paragraph end, since another element must follow it for the walk to go
// on.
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

// The length of the common end of two texts, never starting between the halves of a pair.
qsizetype commonSuffix(const QString& a, const QString& b)
{
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    // Two different pairs can share their low half alone; counting it would start the common end
    // in the middle of a character, so it is given up.
    if (n > 0 && a.at(a.size() - n).isLowSurrogate())
        --n;
    return n;
}

// When another writer broke the caret's element in two, the words after the break went on in a new element
// of theirs while the element kept its id with the words before it. A caret among the words that went
// goes with them: into the element inserted right after (the one now ending with them) at the same letter.
// A caret exactly at the break stays before it, as before letters typed there, except at the start of
// the element: there it stands before the element's words, which are all in the new one.
std::optional<qsizetype> intoBrokenOff(const QList<ScreenplayElement>& old, qsizetype oldIndex,
                                       const QList<ScreenplayElement>& next, qsizetype newIndex, qsizetype newPos,
                                       qsizetype within, qsizetype edited)
{
    const QString& was = old[oldIndex].text();
    const QString& now = next[newIndex].text();
    if (was.isEmpty() || newIndex + 1 >= next.size())
        return std::nullopt;
    // With the caret's element last in the old list there is no following id, so whatever stands
    // after it in the new list counts as inserted.
    const std::optional<qint64> following =
        oldIndex + 1 < old.size() ? std::optional<qint64>(old[oldIndex + 1].id()) : std::nullopt;
    if (next[newIndex + 1].id() == following)
        return std::nullopt; // nothing inserted right after it
    QSet<qint64> oldIDs;
    oldIDs.reserve(old.size());
    for (const ScreenplayElement& e : old)
        oldIDs.insert(e.id());
    qsizetype longest = 0;
    qsizetype longestEnd = 0;
    qsizetype pos = newPos + now.size() + 1;
    // Only the unbroken row of new ids after the element is searched, as the break may have left
    // several. The longest shared end wins, and the first of equal ones, since the comparison is
    // strict.
    for (qsizetype k = newIndex + 1; k < next.size() && !oldIDs.contains(next[k].id()); ++k) {
        const QString& text = next[k].text();
        const qsizetype shared = commonSuffix(was, text);
        if (shared > longest) {
            longest = shared;
            longestEnd = pos + text.size();
        }
        pos += text.size() + 1;
    }
    if (longest == 0)
        return std::nullopt;
    // The shared end can reach back over words that never left. With "la la" cut to "la "
    // (`edited` 3) and a new element "la la", all 5 letters are shared, but the break is held at
    // 3.
    const qsizetype breakAt = std::max(was.size() - longest, edited);
    if (breakAt >= was.size() || now.endsWith(QStringView(was).mid(breakAt)))
        return std::nullopt; // the words are still in the element
    if (within < breakAt || (within == breakAt && breakAt > 0))
        return std::nullopt;
    // Counted back from the end, so text put in front of the moved words does no harm. "HELLO
    // WORLD" broken into "HELLO " and "WORLD" with the caret at 8 has 3 letters after it; the new
    // element ends 12 past `newPos`, which gives 9, between "WO" and "RLD".
    return longestEnd - (was.size() - within);
}

// When another writer joined the caret's element to the one before (Backspace at its start), that one kept
// its id and now ends with this one's words: the caret goes on among them.
std::optional<qsizetype> intoJoined(const QList<ScreenplayElement>& old, qsizetype oldIndex,
                                    const QList<ScreenplayElement>& next, qsizetype within)
{
    if (oldIndex == 0)
        return std::nullopt;
    const QString& head = old[oldIndex - 1].text();
    const QString& was = old[oldIndex].text();
    qsizetype pos = 0;
    const qsizetype index = indexOfID(next, old[oldIndex - 1].id(), &pos);
    if (index < 0)
        return std::nullopt;
    const QString& now = next[index].text();
    // The size check keeps the two parts from overlapping: "aba" starts with "aba" and ends with
    // "ba", yet holds no joined "ababa".
    if (now.size() < head.size() + was.size() || !now.startsWith(head) || !now.endsWith(was))
        return std::nullopt;
    // With "AB" and "CD" joined to "ABCD", a caret at 1 in "CD" lands at 4 - 2 + 1 = 3.
    return pos + now.size() - was.size() + within;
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

// `ends` must not overlap in either list: prefix plus suffix may not exceed the shorter one's
// size.
std::optional<ScreenplayTextPatch> ScreenplayTextPatch::between(const QList<ScreenplayElement>& old,
                                                                const QList<ScreenplayElement>& next,
                                                                std::pair<qsizetype, qsizetype> ends)
{
    if (old.isEmpty() || next.isEmpty())
        return std::nullopt;
    const auto [prefix, suffix] = ends;
    const qsizetype oldEnd = old.size() - suffix;
    const qsizetype newEnd = next.size() - suffix;
    // With "A", "B" cut to "A" alone, prefix 1 and suffix 0, starting at 1 would remove only "B"
    // and leave an empty paragraph after "A". Starting at 0 replaces the whole stretch by "A"
    // without a paragraph end. The same index serves both lists because the prefix is shared.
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

    // Either half may be empty: a pure insertion has equal old indices, a pure removal equal new
    // ones.
    struct Span {
        qsizetype oldStart, oldEnd, newStart, newEnd;
    };
    QList<Span> spansFound;
    std::optional<std::pair<qsizetype, qsizetype>> open;
    // A run that is already open keeps its first indices, so neighbouring changes, removals and
    // insertions grow into one span.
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
    // Built at the first mismatch of ids only, so lists that agree in order throughout cost no
    // hashing. A set smaller than its list means that an id repeats, and then no mismatch can be
    // settled.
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
            // An id left out of `mayDiffer` is taken as unchanged without a look, so a caller that
            // omits a changed element gets no patch for it.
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
        // Removals are taken before insertions. Ids 1, 2, 4 becoming 1, 3, 4 open a run at 2, step
        // over 2 in the old list and 3 in the new, and close at 4: one span replacing one element
        // by one.
        if (setsValid && i < n && !newIDs.contains(old[i].id())) {
            openAt(i, j);
            ++i;
        } else if (setsValid && j < m && !oldIDs.contains(next[j].id())) {
            openAt(i, j);
            ++j;
        } else {
            // Both ids exist in the other list but not here, as when 1, 2 becomes 2, 1: an element
            // moved, or the ids repeat.
            return std::nullopt;
        }
    }
    closeAt(n, m);

    if (spansFound.isEmpty())
        return QList<ScreenplayTextPatch>{};
    Span& lastSpan = spansFound.last();
    // A run that reaches the end takes in the element before it, for the paragraph end between
    // them. That element is a matched, unchanged pair, so stepping back by one is valid in both
    // lists.
    if (lastSpan.oldEnd == n && lastSpan.oldStart > 0) {
        --lastSpan.oldStart;
        --lastSpan.newStart;
        // The step back can use up the only unchanged element between two runs: changes at 0 and 2
        // of three elements give 0 to 1 and 1 to 3, which become a single span 0 to 3.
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
    qsizetype oldIndex = -1;
    qsizetype within = 0;
    for (qsizetype k = 0; k < old.size(); ++k) {
        // An offset right at a paragraph end belongs to the element before it, and a negative one
        // is held at the start of the first.
        if (offset <= pos + old[k].text().size()) {
            oldIndex = k;
            within = std::max<qsizetype>(0, offset - pos);
            break;
        }
        pos += old[k].text().size() + 1;
    }
    if (oldIndex < 0)
        return std::nullopt;
    const ScreenplayElement* carried = &old[oldIndex];
    qsizetype newPos = 0;
    const qsizetype index = indexOfID(next, carried->id(), &newPos);
    if (index < 0)
        return intoJoined(old, oldIndex, next, within);
    const QString& newText = next[index].text();
    const NativeElementEdits::Splice edit = NativeElementEdits::splice(carried->text(), newText);
    // Must come before the plain shift below, which would see the words that moved away as removed
    // and hold the caret at the end of what is left.
    if (const std::optional<qsizetype> moved = intoBrokenOff(old, oldIndex, next, index, newPos, within, edit.index))
        return moved;
    // An edit that begins exactly at the caret leaves it in place, so letters inserted there come
    // after it.
    if (edit.index < within) {
        // The caret stood among removed letters: it keeps its count from the element's start, cut
        // to the new text and moved off the middle of a pair.
        if (within < edit.index + edit.remove) {
            within = std::min(within, newText.size());
            if (within < newText.size() && newText.at(within).isLowSurrogate())
                --within;
        } else {
            // Past the edit, the caret moves by the change in size: at 7, after 3 letters at 2
            // gave way to 5, it goes to 9.
            within += edit.insert.size() - edit.remove;
        }
    }
    return newPos + within;
}

// Expects the document to hold the old text up to the patch's end at least. The edit block makes
// the removal and all insertions one step for undo.
void ScreenplayTextPatch::apply(QTextDocument& document) const
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const qsizetype end = location + length;
    // Each paragraph is opened behind the cursor's, so the cursor has to stand at the end of a
    // paragraph when this starts.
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
        // Taking "B" out of "A", "B", "C" has location 2 and length 2; positions 1 to 3 are
        // removed, the paragraph end before "B" and "B" itself.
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
        // The paragraph left after the removal still has old formats, and inserted text brings
        // character formats only, so the block's own are set here.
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
