/*
 * The element, field and undo bodies run the caller's claim step on the working copy first, then
 * hand the edit to the editor for that kind and return its result or error. Element edits take a
 * longer path: retyped picks the lines whose text differs, their texts are read, the edit is
 * written, and the undo lines are made from what was read and what the copy then holds. boardHeads
 * stands apart, since it only reads the live document to choose the heads for a board edit.
 */
#include "shared/model/NativeSharedEditBodies.h"

#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeIdSet.h"
#include "shared/model/NativeUniqueIds.h"

#include <algorithm>
#include <vector>

namespace NativeSharedEditBodies {

namespace {
void claimed(AutomergeDocument& working, const ClaimStep& claim)
{
    // Calling an empty std::function throws, so a caller that passes no claim depends on this
    // test.
    if (claim)
        claim(working);
}

// The element edit between reading the changed lines' texts and making their undo lines, so the marks
// hold exactly what this edit did to them.
template<typename Edit>
SharedResult<NativeElementEditResult> marked(AutomergeDocument& working, const ScreenplayElementList& before,
                                             const ScreenplayElementList& after, QList<NativeSharedUndoLine>* marks,
                                             Edit&& edit)
{
    // Only ids found in both lists are followed, so added and deleted lines get no undo line here.
    // Each id is mapped to its first position in `before`, and the walk ends once all have one:
    // with the single id 7 at row 3, the rows after 3 are not visited.
    const QSet<qint64> ids = retyped(before, after);
    QMap<qint64, qint64> near;
    qsizetype i = 0;
    for (auto line = before.cbegin(); line != before.cend() && near.size() < ids.size(); ++line, ++i)
        if (ids.contains(line->id()) && !near.contains(line->id()))
            near.insert(line->id(), i);
    // Has to come before edit(), which writes to the same working copy and would replace the texts
    // read here.
    auto was = NativeSharedUndoEdits::textsNear(working, near);
    if (!was)
        return std::unexpected(was.error());
    auto result = edit();
    if (!result)
        return result;
    // Made even when the caller wants no marks, so an error here fails the call although the edit
    // is already in the working copy. `marks` is assigned only on success.
    auto made = NativeSharedUndoEdits::marks(working, *was);
    if (!made)
        return std::unexpected(made.error());
    if (marks)
        *marks = std::move(*made);
    return result;
}
} // namespace

SharedResult<NativeElementEditResult> elements(AutomergeDocument& working, const NativeChangeAt& at,
                                               const ScreenplayElementList& before, const ScreenplayElementList& after,
                                               const std::optional<NativeTextPlacement>& placement,
                                               const std::optional<QList<NativeVisibleElement>>& current, bool inUndo,
                                               const NativeRandomSource& random, const ClaimStep& claim,
                                               QList<NativeSharedUndoLine>* marks, const NativeElementIdsSource& known)
{
    claimed(working, claim);
    return marked(working, before, after, marks, [&] {
        if (at.ownChangesAfter) {
            // The anchor belongs to the change call and outlives this body: shared without owning it.
            NativeTextPlacement placed{std::shared_ptr<AutomergeDocument>(std::shared_ptr<void>(), at.anchor),
                                       placement ? placement->shadows : QMap<qint64, NativeTextShadow>()};
            // The caller's placement gives only its shadows; the document to place through is the
            // anchor. `current` is left out because it and a placement exclude each other, and
            // `known` because those ids were counted at other heads than this edit's.
            return NativeElementEdits::apply(working, before, after, std::nullopt, placed, inUndo, random);
        }
        return NativeElementEdits::apply(working, before, after, current, std::nullopt, inUndo, random, known);
    });
}

SharedResult<NativeElementEditResult>
elementsHere(AutomergeDocument& working, const ScreenplayElementList& before, const ScreenplayElementList& after,
             const std::optional<NativeTextPlacement>& placement,
             const std::optional<QList<NativeVisibleElement>>& current, bool inUndo, const NativeRandomSource& random,
             const ClaimStep& claim, QList<NativeSharedUndoLine>* marks, const NativeElementIdsSource& known)
{
    claimed(working, claim);
    return marked(working, before, after, marks, [&] {
        // Both options go through unchanged, so the caller must set at most one of `placement` and
        // `current`.
        return NativeElementEdits::apply(working, before, after, current, placement, inUndo, random, known);
    });
}

SharedResult<void> fields(AutomergeDocument& working, const NativeDocumentFields& before,
                          const NativeDocumentFields& after, const ClaimStep& claim)
{
    claimed(working, claim);
    return NativeDocumentFieldEdits::apply(working, before, after);
}

SharedResult<NativeSharedUndoOutcome> undo(AutomergeDocument& working, const QList<NativeSharedUndoLine>& lines,
                                           const ClaimStep& claim)
{
    claimed(working, claim);
    return NativeSharedUndoEdits::undo(working, lines);
}

SharedResult<AutomergeHeads> boardHeads(AutomergeDocument& live, const std::optional<AutomergeHeads>& at)
{
    if (at) {
        // One change the live document lacks is enough to fall back to its current heads, and the
        // search stops there. An empty list of heads counts as held and is returned as it is. A
        // failed lookup is an error, not a missing change.
        bool held = true;
        for (const AutomergeChangeHash& hash : *at) {
            auto change = live.change(hash);
            if (!change)
                return std::unexpected(SharedModelError(change.error()));
            held = held && change->has_value();
            if (!held)
                break;
        }
        if (held)
            return *at;
    }
    auto heads = live.heads();
    if (!heads)
        return std::unexpected(SharedModelError(heads.error()));
    return *heads;
}

SharedResult<QMap<QString, JSONValue>> board(AutomergeDocument& working, const JSONArray& before,
                                             const JSONArray& after, bool inUndo, const NativeRandomSource& random)
{
    return NativeBeatBoardEdits::apply(working, before, after, inUndo, random);
}

SharedResult<void> acknowledgeRestoredCard(AutomergeDocument& working, const QString& key)
{
    auto done = NativeBeatBoardEdits::acknowledgeRestored(working, key);
    if (!done)
        return std::unexpected(done.error());
    return {};
}

QSet<qint64> retyped(const ScreenplayElementList& before, const ScreenplayElementList& after)
{
    // A keystroke's lists: the same ids in the same places, each once. Every line is then compared with
    // its own place, and lines the edit did not touch still share their storage: whole chunks the two
    // share are passed over at once, their ids the same.
    if (before.size() == after.size()) {
        const qsizetype front = before.sharedPrefix(after);
        // The second argument keeps the suffix from overlapping the prefix: with 10 lines and a
        // prefix of 4, at most 6 are counted from the end, so `end` is never below `front`.
        const qsizetype end = before.size() - before.sharedSuffix(after, before.size() - front);
        bool aligned = true;
        for (qsizetype i = front; i < end && aligned; ++i)
            aligned = before[i].id() == after[i].id();
        // Comparing place by place is right only if no id repeats; otherwise the last holder has
        // to decide, as in the map below. Once `before` passes, `after` has the same ids in the
        // same places, so it can be marked unique without a count.
        if (aligned && NativeUniqueIds::holds(before)) {
            NativeUniqueIds::keep(after);
            QSet<qint64> changed;
            for (qsizetype i = front; i < end; ++i)
                if (!before[i].sharesStorageWith(after[i]) && !sameUnits(before[i].text(), after[i].text()))
                    changed.insert(before[i].id());
            return changed;
        }
    }
    // A Return's or a paste's lists: one block of new lines, every other line in its order, each id once.
    // Each old line is then compared with its own place shifted past the block.
    if (const qsizetype extra = after.size() - before.size(); extra > 0) {
        // Finds where the new block starts. From ids 1, 2, 3 to 1, 9, 2, 3, `extra` is 1 and `at`
        // stops at 1; old row 1 is then checked against new row 2.
        qsizetype at = 0;
        while (at < before.size() && before[at].id() == after[at].id())
            ++at;
        bool aligned = true;
        for (qsizetype i = at; i < before.size() && aligned; ++i)
            aligned = before[i].id() == after[i + extra].id();
        // insert gives false for an id already held, so a repeat in `before` ends the short path.
        NativeIdSet ids(aligned ? before.size() : 0);
        for (qsizetype i = 0; i < before.size() && aligned; ++i)
            aligned = ids.insert(before[i].id());
        // An old id inside the new block also ends it. From 1, 2 to 1, 1, 2 the rows line up with
        // `at` 1, but the added row holds id 1 again, and its text must then count as the last
        // one.
        for (qsizetype j = at; j < at + extra && aligned; ++j)
            aligned = !ids.contains(after[j].id());
        if (aligned) {
            QSet<qint64> changed;
            for (qsizetype i = 0; i < before.size(); ++i) {
                const ScreenplayElement& now = after[i < at ? i : i + extra];
                if (!before[i].sharesStorageWith(now) && !sameUnits(before[i].text(), now.text()))
                    changed.insert(before[i].id());
            }
            return changed;
        }
    }
    // insert replaces an earlier entry, which leaves the last holder of a repeated id in the map.
    QHash<qint64, const ScreenplayElement*> earlier;
    for (const ScreenplayElement& element : before)
        earlier.insert(element.id(), &element);
    QSet<qint64> ids;
    for (const ScreenplayElement& element : after) {
        // A repeated id in either list: its last holder counts, as a map built from the list would.
        auto it = earlier.constFind(element.id());
        if (it == earlier.cend())
            continue;
        // The remove matters for repeats in `after`: if id 5 comes first with a new text and later
        // with the old one, it is taken out again.
        if (!sameUnits((*it)->text(), element.text()))
            ids.insert(element.id());
        else
            ids.remove(element.id());
    }
    return ids;
}

} // namespace NativeSharedEditBodies
