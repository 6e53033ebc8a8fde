#pragma once

#include "automerge/AutomergeCursor.h"
#include "model/ScreenplayElement.h"
#include "shared/model/NativePresencePoint.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One text change of one line, as shared undo remembers it: the two texts and cursors on the inserted
// text, so the change is found again after other people's edits moved it.
struct NativeSharedUndoLine {
    qint64 elementId = 0;
    // What the change removed and what it inserted in its place.
    QString before;
    QString after;
    // On the first and last code unit of `after`; null when `after` is empty.
    AutomergeCursor first;
    AutomergeCursor last;
    // Where the change happened: the start of `after`, or the character after the removed text.
    AutomergeCursor at;
    friend bool operator==(const NativeSharedUndoLine&, const NativeSharedUndoLine&) = default;
};

// One undoable step of one window: the text changes and element list changes of a local edit.
struct NativeSharedUndoStep {
    // The step added the element with this id.
    struct Added {
        qint64 id = 0;
        friend bool operator==(const Added&, const Added&) = default;
    };
    // The step removed this element, which stood right after `after` (at the top without).
    struct Deleted {
        ScreenplayElement element;
        std::optional<qint64> after;
        friend bool operator==(const Deleted&, const Deleted&) = default;
    };
    // The element that now has id `to` was `from` before the step and stood right after `after`.
    struct Moved {
        ScreenplayElement from;
        qint64 to = 0;
        std::optional<qint64> after;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    using Structure = std::variant<Added, Deleted, Moved>;

    QList<NativeSharedUndoLine> lines;
    QList<Structure> structure;
    std::optional<NativePresencePoint> selectionBefore;
    std::optional<NativePresencePoint> selectionAfter;
    friend bool operator==(const NativeSharedUndoStep&, const NativeSharedUndoStep&) = default;
};
