#pragma once

#include "shared/model/NativeSharedUndoStep.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// What shared undo asks of the editor binding of its window: each call waits for the binding's send in
// flight and flushes unsent typing first, then goes through the engine and shows the result.
class NativeSharedUndoBinding : public QObject {
    Q_OBJECT

public:
    // The engine's answer to an undo edit: the lines that take it back again, and the elements skipped.
    struct Undone {
        QList<NativeSharedUndoLine> marks;
        int skipped = 0;
    };

    using QObject::QObject;

    // Performs the undo edit carrying `lines`; nothing when the engine refused it.
    virtual QCoro::Task<std::optional<Undone>> performUndo(QList<NativeSharedUndoLine> lines) = 0;
    // Reverses the entries from last to first as one element list edit; the inverse entries in the order
    // made, or nothing when none could be reversed or the edit failed.
    virtual QCoro::Task<std::optional<QList<NativeSharedUndoStep::Structure>>>
    performStructure(QList<NativeSharedUndoStep::Structure> entries, bool undoing) = 0;
};
