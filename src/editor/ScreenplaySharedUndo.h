#pragma once

#include <QObject>

// A shared script's undo history as the text view uses it: while one is attached, Undo and Redo go to it
// instead of the document, and the menu items follow its stacks. The shared-script binding provides the
// implementation; the text view holds it weakly. Main thread only.
class ScreenplaySharedUndo : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool hasUndoSteps() const = 0;
    virtual bool hasRedoSteps() const = 0;
    // True while a step is being applied; the history ignores a further undo or redo meanwhile.
    virtual bool isWorking() const = 0;
    // Each starts applying a step and returns before it is done.
    virtual void undo() = 0;
    virtual void redo() = 0;
};
