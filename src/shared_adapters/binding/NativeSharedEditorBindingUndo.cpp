/*
 * Records what an edit did to the lines and later takes the structural part of such a record back.
 * step() compares the lists before and after an edit and yields text marks plus Added, Deleted and
 * Moved entries. performStructure() applies those entries in reverse to a copy of m_base, sends
 * the result through perform() and hands back the entries that would undo its own work. Both find
 * lines by id and describe a place by the id of the line in front of it, not by an index.
 */
#include "shared_adapters/binding/NativeSharedEditorBinding.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"

#include <QHash>

NativeSharedUndoStep NativeSharedEditorBinding::step(const NativeSharedEditResult& result,
                                                     const ScreenplayElementList& before,
                                                     const ScreenplayElementList& after)
{
    // A keystroke: no line came in or went, and none took a new id. Lines held in shared storage are the
    // same lines, so only the stretch between is read.
    if (result.idChanges.isEmpty() && before.size() == after.size()) {
        // The suffix is limited to what the prefix left over, so the two never overlap. With 10
        // lines and only the one at index 4 replaced, prefix is 4, the suffix is 5 and end is 5,
        // so one pair of ids is compared.
        const qsizetype prefix = before.sharedPrefix(after);
        const qsizetype end = before.size() - before.sharedSuffix(after, before.size() - prefix);
        bool sameIds = true;
        for (qsizetype i = prefix; i < end && sameIds; ++i)
            sameIds = before.at(i).id() == after.at(i).id();
        if (sameIds)
            return NativeSharedUndoStep{result.marks, {}, std::nullopt, std::nullopt};
    }

    QSet<qint64> kept;
    for (const ScreenplayElement& line : after)
        kept.insert(line.id());

    struct Recorded {
        ScreenplayElement line;
        std::optional<qint64> after;
    };
    QHash<qint64, Recorded> recorded;
    std::optional<qint64> lastKept;
    // The place of a line is the nearest line before it that is still there after the edit,
    // because a deleted neighbour could not be found later. If A B C D becomes A D, both B and C
    // record A. Should an id occur twice, its first line is the one recorded.
    for (const ScreenplayElement& line : before) {
        if (!recorded.contains(line.id()))
            recorded.insert(line.id(), Recorded{line, lastKept});
        if (kept.contains(line.id()))
            lastKept = line.id();
    }

    NativeSharedUndoStep step;
    step.lines = result.marks;
    // idChanges is looked up by the id a line has in `after` and gives the id to look for when
    // undoing. A line whose id was already there before becomes Moved and keeps its old content
    // and place; one without a past becomes Added.
    for (const ScreenplayElement& line : after) {
        const auto changed = result.idChanges.constFind(line.id());
        if (changed == result.idChanges.cend())
            continue;
        const auto was = recorded.constFind(line.id());
        if (was != recorded.cend())
            step.structure.append(NativeSharedUndoStep::Moved{was->line, *changed, was->after});
        else
            step.structure.append(NativeSharedUndoStep::Added{*changed});
    }
    for (const ScreenplayElement& line : before) {
        if (!kept.contains(line.id()))
            step.structure.append(NativeSharedUndoStep::Deleted{line, recorded.value(line.id()).after});
    }
    return step;
}

namespace {

std::optional<qsizetype> positionOf(const QList<ScreenplayElement>& lines, qint64 id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id() == id)
            return i;
    }
    return std::nullopt;
}

// Inserts right after the line with id `after`; at the front without one.
void insertAfter(QList<ScreenplayElement>& lines, const ScreenplayElement& line, std::optional<qint64> after)
{
    // An anchor that is no longer in the list counts as none, so the line goes to the front.
    qsizetype at = 0;
    if (after) {
        if (const std::optional<qsizetype> found = positionOf(lines, *after))
            at = *found + 1;
    }
    lines.insert(std::min(at, lines.size()), line);
}

} // namespace

QCoro::Task<std::optional<QList<NativeSharedUndoStep::Structure>>>
NativeSharedEditorBinding::performStructure(QList<NativeSharedUndoStep::Structure> entries, bool)
{
    // The binding can be destroyed during any wait, so self is checked after each one before a
    // member is touched.
    const QPointer<NativeSharedEditorBinding> self(this);
    co_await waitForFlight();
    if (!self)
        co_return std::nullopt;
    // Unsent changes go out before m_base is copied below.
    if (!m_disposed && m_unsent) {
        pump(Trigger::flush);
        co_await waitForFlight();
        if (!self)
            co_return std::nullopt;
    }

    QList<ScreenplayElement> working = m_base;
    // Filled in the order the changes are applied, so reading it from last to first, as the loop
    // below does, unwinds them correctly.
    QList<NativeSharedUndoStep::Structure> inverse;
    const auto removeAt = [&working](qsizetype at) {
        // Once the line is taken out, index at - 1 still names its former neighbour. A line taken
        // from index 0 has none and gets no anchor.
        const ScreenplayElement removed = working.takeAt(at);
        const std::optional<qint64> before = at > 0 ? std::optional(working[at - 1].id()) : std::nullopt;
        return std::pair{removed, before};
    };
    // Going backwards restores neighbours in their old order. For B and C both deleted after A, C
    // is put back first (A C D), then B right after A (A B C D). Entries that no longer apply,
    // such as an added line already gone, are skipped and leave nothing in the inverse.
    for (qsizetype e = entries.size() - 1; e >= 0; --e) {
        const NativeSharedUndoStep::Structure& entry = entries[e];
        if (const auto* added = std::get_if<NativeSharedUndoStep::Added>(&entry)) {
            const std::optional<qsizetype> at = positionOf(working, added->id);
            if (!at)
                continue;
            const auto [removed, before] = removeAt(*at);
            inverse.append(NativeSharedUndoStep::Deleted{removed, before});
        } else if (const auto* deleted = std::get_if<NativeSharedUndoStep::Deleted>(&entry)) {
            if (positionOf(working, deleted->element.id()))
                continue;
            insertAfter(working, deleted->element, deleted->after);
            inverse.append(NativeSharedUndoStep::Added{deleted->element.id()});
        } else if (const auto* moved = std::get_if<NativeSharedUndoStep::Moved>(&entry)) {
            const std::optional<qsizetype> at = positionOf(working, moved->to);
            if (!at)
                continue;
            const auto [removed, before] = removeAt(*at);
            insertAfter(working, moved->from, moved->after);
            inverse.append(NativeSharedUndoStep::Moved{removed, moved->from.id(), before});
        }
    }
    // No entry applied, so no edit is sent. The caller gets the same empty result as for a failed
    // edit.
    if (inverse.isEmpty())
        co_return std::nullopt;

    std::optional<NativeTextPlacement> placement;
    if (!m_shadows.isEmpty())
        placement = NativeTextPlacement{nullptr, m_shadows};
    NativeSharedEdit edit{NativeSharedEdit::Elements{m_base, working, m_renderedHeads, placement, true}};
    const NativeSharedEditing::Outcome outcome = co_await perform(std::move(edit), working);
    if (!self || !outcome)
        co_return std::nullopt;

    if (sameLines(m_base, m_pending)) {
        // The lines as the engine now holds them: nothing is rewritten that would not reach the others.
        writeLines(m_base, false);
    }
    co_return inverse;
}
