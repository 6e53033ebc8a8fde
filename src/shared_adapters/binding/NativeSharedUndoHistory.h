#pragma once

#include "editor/ScreenplaySharedUndo.h"

#include <QPointer>

class NativeSharedUndo;

// The shared undo history as the text view's Undo and Redo see it.
class NativeSharedUndoHistory final : public ScreenplaySharedUndo {
    Q_OBJECT

public:
    explicit NativeSharedUndoHistory(NativeSharedUndo& history, QObject* parent = nullptr);

    bool hasUndoSteps() const override;
    bool hasRedoSteps() const override;
    bool isWorking() const override;
    void undo() override;
    void redo() override;

private:
    QPointer<NativeSharedUndo> m_history;
};
