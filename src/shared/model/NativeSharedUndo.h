#pragma once

#include "shared/model/NativeSharedUndoBinding.h"
#include "shared/model/NativeSharedUndoStep.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class NativeSharedClock;

// The undo and redo stacks of one shared script window. Steps take back only this writer's own work,
// through the binding's engine: text by cursors, so other people's edits in between stay; a line someone
// else rewrote since is skipped with one alert sound. Typing in one line with pauses under a second is
// one step. Main thread; the binding is held weakly.
class NativeSharedUndo : public QObject {
    Q_OBJECT

public:
    // `beep` plays the alert sound (the editor passes the application's).
    NativeSharedUndo(NativeSharedUndoBinding* binding, std::shared_ptr<NativeSharedClock> clock,
                     std::function<void()> beep, QObject* parent = nullptr);

    // A local edit the engine accepted.
    void record(const NativeSharedUndoStep& step);
    QCoro::Task<void> undo();
    QCoro::Task<void> redo();

    const QList<NativeSharedUndoStep>& undoStack() const { return m_undoStack; }
    const QList<NativeSharedUndoStep>& redoStack() const { return m_redoStack; }
    bool working() const { return m_working; }
    bool canUndo() const { return !m_undoStack.isEmpty() && !m_working; }
    bool canRedo() const { return !m_redoStack.isEmpty() && !m_working; }

Q_SIGNALS:
    // The stacks or `working` changed, so Undo and Redo may be enabled differently.
    void changed();

private:
    QCoro::Task<void> take(bool undoing);
    QCoro::Task<std::optional<NativeSharedUndoStep>> apply(NativeSharedUndoStep step, bool undoing);

    QPointer<NativeSharedUndoBinding> m_binding;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::function<void()> m_beep;
    QList<NativeSharedUndoStep> m_undoStack;
    QList<NativeSharedUndoStep> m_redoStack;
    std::optional<QDateTime> m_lastRecorded;
    bool m_coalescing = false;
    bool m_working = false;
};
