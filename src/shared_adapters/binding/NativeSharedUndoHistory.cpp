/*
 * Forwards Undo and Redo to a history it does not own. Once that history is destroyed the weak
 * pointer is empty, no steps are reported and both commands do nothing.
 */
#include "shared_adapters/binding/NativeSharedUndoHistory.h"

#include "shared/model/NativeSharedUndo.h"

namespace {

QCoro::Task<void> run(QCoro::Task<void> task)
{
    // Holds the task in its own frame until it ends, as callers do not wait.
    co_await std::move(task);
}

} // namespace

NativeSharedUndoHistory::NativeSharedUndoHistory(NativeSharedUndo& history, QObject* parent)
    : ScreenplaySharedUndo(parent)
    , m_history(&history)
{}

bool NativeSharedUndoHistory::hasUndoSteps() const
{
    return m_history && !m_history->undoStack().isEmpty();
}

bool NativeSharedUndoHistory::hasRedoSteps() const
{
    return m_history && !m_history->redoStack().isEmpty();
}

bool NativeSharedUndoHistory::isWorking() const
{
    return m_history && m_history->working();
}

void NativeSharedUndoHistory::undo()
{
    if (m_history)
        run(m_history->undo());
}

void NativeSharedUndoHistory::redo()
{
    if (m_history)
        run(m_history->redo());
}
