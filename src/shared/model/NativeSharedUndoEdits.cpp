/*
 * Makes and applies the text undo of shared script lines, on the document itself. `texts` or
 * `textsNear` gives the text of some lines before an edit, `marks` compares that with the document
 * after it and makes an undo line for each changed text, and `undo` later puts the old text back
 * and returns the undo lines that reverse this. Places are held as Automerge cursors, not indexes,
 * so they follow their characters when others edit the same text. A failed document call ends the
 * function with its error; a line that is absent or has no text object is left out or counted as
 * skipped.
 */
#include "shared/model/NativeSharedUndoEdits.h"

#include "automerge/AutomergeDocument.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeValues.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace NativeSharedUndoEdits {

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

// A line's id when it is a whole number that fits a signed 64-bit integer, in any of the three kinds.
std::optional<qint64> lineId(const std::optional<AutomergeValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const qint64* i = std::get_if<qint64>(&*value))
        return *i;
    if (const quint64* u = std::get_if<quint64>(&*value)) {
        // A value above the largest signed one, such as 2^63, is no id; a plain cast would make it
        // negative and could match another line.
        if (*u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(*u);
        return std::nullopt;
    }
    if (const double* d = std::get_if<double>(&*value)) {
        // 2^63 itself is a double but no qint64.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -0x1p63 && *d < 0x1p63)
            return qint64(*d);
    }
    return std::nullopt;
}

// The units from `start` to `end`, each lone surrogate read as U+FFFD, as the other clients decode them.
QString decoded(QStringView text, qint64 start, qint64 end)
{
    QString out = text.mid(start, end - start).toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A full pair is stepped over as one, so the test below meets only halves without their
        // partner in the range. U+FFFD is one unit too, so the length stays the same.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Cursors on the first and last unit of `length` units from `start`, and at `start`.
SharedResult<NativeSharedUndoLine> madeLine(const AutomergeDocument& doc, const AutomergeObjectId& body,
                                            qint64 elementId, const QString& before, const QString& after, qint64 start)
{
    NativeSharedUndoLine made{elementId, before, after, {}, {}, {}};
    // `after` must already stand in the document at `start`, as the cursors are taken on its
    // units. For 3 units from 5 they stand on 5 and 7; an empty `after`, a pure deletion, leaves
    // `first` and `last` null and is placed by `at` alone.
    const qint64 n = after.size();
    if (n > 0) {
        auto first = lift(doc.cursor(body, start));
        if (!first)
            return std::unexpected(first.error());
        auto last = lift(doc.cursor(body, start + n - 1));
        if (!last)
            return std::unexpected(last.error());
        made.first = *first;
        made.last = *last;
    }
    auto at = lift(doc.cursor(body, start));
    if (!at)
        return std::unexpected(at.error());
    made.at = *at;
    return made;
}

struct Span {
    qint64 start = 0;
    qint64 end = 0;
};

// Where a line's inserted text stands now in `text`, the current content of `body`. The document keeps
// a surrogate pair as one character, so a cursor made on its second unit stands on its first: the span
// ends after the whole character there.
SharedResult<Span> span(const AutomergeDocument& doc, const AutomergeObjectId& body, QStringView text,
                        const NativeSharedUndoLine& line)
{
    auto position = [&](const AutomergeCursor& cursor) { return lift(doc.cursorPosition(body, cursor)); };
    // Nothing was inserted, so the span is the empty place where the removed text stood.
    if (line.first.isNull() || line.last.isNull()) {
        auto at = position(line.at);
        if (!at)
            return std::unexpected(at.error());
        return Span{*at, *at};
    }
    auto first = position(line.first);
    if (!first)
        return std::unexpected(first.error());
    auto last = position(line.last);
    if (!last)
        return std::unexpected(last.error());
    // With the last cursor at 4, an ordinary unit there ends the span at 5; a high surrogate at 4
    // with its low one at 5 ends it at 6.
    const bool pair = *last >= 0 && *last + 1 < text.size() && text.at(*last).isHighSurrogate()
        && text.at(*last + 1).isLowSurrogate();
    return Span{*first, *last + (pair ? 2 : 1)};
}

// A line's text object and its text, or nothing when the line holds no text object.
SharedResult<std::optional<NativeSharedUndoText>> lineText(const AutomergeDocument& doc, const AutomergeObjectId& map)
{
    auto textValue = lift(doc.get(map, QStringLiteral("text")));
    if (!textValue)
        return std::unexpected(textValue.error());
    const std::optional<AutomergeObjectId> body = objectOf(*textValue, AutomergeObjectType::Text);
    if (!body)
        return std::optional<NativeSharedUndoText>();
    auto text = lift(doc.text(*body));
    if (!text)
        return std::unexpected(text.error());
    return std::optional<NativeSharedUndoText>(NativeSharedUndoText{*body, *text});
}

SharedResult<std::optional<qint64>> idOf(const AutomergeDocument& doc, const AutomergeObjectId& map)
{
    auto idValue = lift(doc.get(map, QStringLiteral("id")));
    if (!idValue)
        return std::unexpected(idValue.error());
    return lineId(*idValue);
}

} // namespace

// Walks the "elements" list, hidden lines too, and stops once each id has its text. Of two lines
// with the same id, the first that has a text counts. An id without a text is absent from the
// result, so callers must check.
SharedResult<QMap<qint64, NativeSharedUndoText>> texts(const AutomergeDocument& doc, const QSet<qint64>& ids)
{
    QMap<qint64, NativeSharedUndoText> found;
    if (ids.isEmpty())
        return found;
    auto lines = NativeSharedScriptModel::elementLines(doc);
    if (!lines)
        return std::unexpected(lines.error());
    for (const std::optional<AutomergeObjectId>& map : *lines) {
        if (!map)
            continue;
        auto id = idOf(doc, *map);
        if (!id)
            return std::unexpected(id.error());
        if (!*id || !ids.contains(**id) || found.contains(**id))
            continue;
        auto text = lineText(doc, *map);
        if (!text)
            return std::unexpected(text.error());
        if (*text)
            found.insert(**id, **text);
        if (found.size() == ids.size())
            break;
    }
    return found;
}

// Does the work of `texts` for a caller that knows roughly where each line stands: `near` maps a
// line's id to its place in the shown list, and the search begins there, so that few lines need
// reading.
SharedResult<QMap<qint64, NativeSharedUndoText>> textsNear(const AutomergeDocument& doc,
                                                           const QMap<qint64, qint64>& near)
{
    QMap<qint64, NativeSharedUndoText> found;
    if (near.isEmpty())
        return found;
    doc.readAhead(AutomergeObjectId::root(), {{QStringLiteral("elements")}});
    auto elements = lift(doc.get(AutomergeObjectId::root(), QStringLiteral("elements")));
    if (!elements)
        return std::unexpected(elements.error());
    const std::optional<AutomergeObjectId> list = objectOf(*elements, AutomergeObjectType::List);
    if (!list)
        return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(QStringLiteral("elements"))));
    auto length = lift(doc.length(*list));
    if (!length)
        return std::unexpected(length.error());
    // Lines read once, however many ids look at them: nothing when a line is not a map or bears no id.
    QHash<qint64, std::optional<std::pair<qint64, AutomergeObjectId>>> read;
    auto lineAt = [&](qint64 i) -> SharedResult<std::optional<std::pair<qint64, AutomergeObjectId>>> {
        if (auto known = read.constFind(i); known != read.cend())
            return *known;
        // The line's id, its text and the text's content in one call; the reads below find them.
        doc.readAhead(*list, {{i, QStringLiteral("id")}, {i, QStringLiteral("text")}}, true);
        auto item = lift(doc.get(*list, i));
        if (!item)
            return std::unexpected(item.error());
        std::optional<std::pair<qint64, AutomergeObjectId>> line;
        if (const auto map = objectOf(*item, AutomergeObjectType::Map)) {
            auto id = idOf(doc, *map);
            if (!id)
                return std::unexpected(id.error());
            if (*id)
                line = std::pair(**id, *map);
        }
        read.insert(i, line);
        return line;
    };
    for (auto it = near.cbegin(); it != near.cend(); ++it) {
        // The document's list also holds hidden lines, so a line stands at or after its place in the shown
        // list: look there first.
        const qint64 start = std::clamp<qint64>(it.value(), 0, *length);
        std::optional<AutomergeObjectId> map;
        for (qint64 i = start; i < *length && !map; ++i) {
            auto line = lineAt(i);
            if (!line)
                return std::unexpected(line.error());
            if (*line && (*line)->first == it.key())
                map = (*line)->second;
        }
        // Finds a line that stands before its expected place; an id that is nowhere has cost a
        // look at the whole list by the end of this loop.
        for (qint64 i = start - 1; i >= 0 && !map; --i) {
            auto line = lineAt(i);
            if (!line)
                return std::unexpected(line.error());
            if (*line && (*line)->first == it.key())
                map = (*line)->second;
        }
        if (!map)
            continue;
        auto text = lineText(doc, *map);
        if (!text)
            return std::unexpected(text.error());
        if (*text)
            found.insert(it.key(), **text);
    }
    return found;
}

// `was` has to be read before the edit, as it is the only source of the old text here.
SharedResult<QList<NativeSharedUndoLine>> marks(const AutomergeDocument& doc,
                                                const QMap<qint64, NativeSharedUndoText>& was)
{
    QList<NativeSharedUndoLine> made;
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        auto now = lift(doc.text(it->body));
        if (!now)
            return std::unexpected(now.error());
        if (sameUnits(*now, it->text))
            continue;
        const NativeSplice change = NativeElementEdits::splice(it->text, *now);
        // For a splice of index 2, remove 0 and insert "r", as from "cat" to "cart", `before` is
        // empty, `after` is "r" and all three cursors are taken at 2. The removed range may cut a
        // surrogate pair, so it goes through `decoded` before it is kept as text to put back.
        auto undoLine = madeLine(doc, it->body, it.key(), decoded(it->text, change.index, change.index + change.remove),
                                 change.insert, change.index);
        if (!undoLine)
            return std::unexpected(undoLine.error());
        made.append(*undoLine);
    }
    return made;
}

// Works in two passes: the first judges the lines against the text as it stands before any splice,
// the second changes it. A line that fails rules out its whole element, so none of that element's
// edits is applied.
SharedResult<NativeSharedUndoOutcome> undo(AutomergeDocument& doc, const QList<NativeSharedUndoLine>& lines)
{
    QSet<qint64> ids;
    for (const NativeSharedUndoLine& line : lines)
        ids.insert(line.elementId);
    auto found = texts(doc, ids);
    if (!found)
        return std::unexpected(found.error());

    // A line whose inserted text is no longer exactly there was changed by someone else since.
    QSet<qint64> skipped;
    for (const NativeSharedUndoLine& line : lines) {
        if (skipped.contains(line.elementId))
            continue;
        auto text = found->constFind(line.elementId);
        if (text == found->cend()) {
            skipped.insert(line.elementId);
            continue;
        }
        auto where = span(doc, text->body, text->text, line);
        if (!where)
            return std::unexpected(where.error());
        // The order of the bounds is tested first, since a negative length would make `mid` in
        // `decoded` read to the end of the text.
        if (where->start > where->end || where->end > text->text.size()
            || !sameUnits(decoded(text->text, where->start, where->end), line.after))
            skipped.insert(line.elementId);
    }

    NativeSharedUndoOutcome outcome;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const NativeSharedUndoLine& line = lines[i];
        if (skipped.contains(line.elementId))
            continue;
        const AutomergeObjectId& body = found->value(line.elementId).body;
        // Read again for each line, as an earlier splice may have changed this text and `span`
        // looks for a surrogate pair at the cursor's present place.
        auto current = lift(doc.text(body));
        if (!current)
            return std::unexpected(current.error());
        auto where = span(doc, body, *current, line);
        if (!where)
            return std::unexpected(where.error());
        if (where->end < where->start)
            continue;
        auto spliced = lift(doc.splice(body, where->start, where->end - where->start, line.before));
        if (!spliced)
            return std::unexpected(spliced.error());
        // The same edit with `before` and `after` exchanged, its cursors taken on the text just
        // put back. Edits A and B are undone, and listed, as B, A; handing that list to `undo`
        // runs A and then B, their first order.
        auto redo = madeLine(doc, body, line.elementId, line.after, line.before, where->start);
        if (!redo)
            return std::unexpected(redo.error());
        outcome.redo.append(*redo);
    }
    // Counts elements, not lines: three edits to one skipped element count as 1.
    outcome.skipped = int(skipped.size());
    return outcome;
}

} // namespace NativeSharedUndoEdits
