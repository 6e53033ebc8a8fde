/*
 * Applies element edits and undo edits to a live test document, one change at a time, and returns
 * what the edit bodies reported. editElements yields undo marks that can be given to undoLines,
 * whose outcome in turn holds the lines for a redo. Both run through changed, which throws when
 * the change fails.
 */
#pragma once

// A stand-in for the shared document engine: each edit is one SharedAutomerge::change on a live
// document with the engine's body for its kind.

#include "SharedModelTestSupport.h"

#include "shared/model/NativeSharedEditBodies.h"
#include "shared/model/SharedAutomergeChange.h"

namespace {

// A constant draw makes the edits repeatable from run to run.
[[maybe_unused]] quint64 fixedDraw()
{
    return 0x0123456789abcdefULL;
}

// The change is based on the document's current heads. Failure is thrown, since a function
// returning a value cannot use ASSERT.
template<typename Body> NativeMadeChange changed(AutomergeDocument& live, Body&& body)
{
    auto made = SharedAutomerge::change(live, take(live.heads()), nullptr, std::forward<Body>(body));
    if (!made)
        throw std::runtime_error(sharedModelErrorText(made.error()).toStdString());
    return std::move(*made);
}

struct ElementEdit {
    NativeElementEditResult result;
    QList<NativeSharedUndoLine> marks;
};

// The edit is the difference between the two lists, so before should match what the document
// shows.
[[maybe_unused]] ElementEdit editElements(AutomergeDocument& live, const QList<ScreenplayElement>& before,
                                          const QList<ScreenplayElement>& after, bool inUndo = false)
{
    ElementEdit edit;
    changed(live, [&](AutomergeDocument& working, const NativeChangeAt& at) -> SharedResult<void> {
        auto done = NativeSharedEditBodies::elements(working, at, before, after, std::nullopt, std::nullopt, inUndo,
                                                     fixedDraw, {}, &edit.marks);
        if (!done)
            return std::unexpected(done.error());
        // The result leaves through the captured local, because the body itself can only return
        // success or an error.
        edit.result = *done;
        return {};
    });
    return edit;
}

[[maybe_unused]] NativeSharedUndoOutcome undoLines(AutomergeDocument& live, const QList<NativeSharedUndoLine>& lines)
{
    NativeSharedUndoOutcome outcome;
    changed(live, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
        auto done = NativeSharedEditBodies::undo(working, lines);
        if (!done)
            return std::unexpected(done.error());
        outcome = *done;
        return {};
    });
    return outcome;
}

// The lines shown, as the editor holds them.
[[maybe_unused]] QList<ScreenplayElement> shownElements(const AutomergeDocument& doc)
{
    QList<ScreenplayElement> lines;
    for (const NativeVisibleElement& shown : take(NativeSharedScriptModel::visibleElements(doc)))
        lines.append(shown.element);
    return lines;
}

// Line `id` retyped to `text` as the editor would write it.
[[maybe_unused]] void retype(AutomergeDocument& doc, qint64 id, const QString& text)
{
    auto lines = shownElements(doc);
    for (auto& l : lines) {
        if (l.id() == id)
            l.setText(text);
    }
    // The shown lines are read again because the first list now holds the new text. For an id not
    // shown, the two lists are equal.
    editElements(doc, shownElements(doc), lines);
}

} // namespace
