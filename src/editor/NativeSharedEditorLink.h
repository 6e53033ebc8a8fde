#pragma once

#include "editor/NativeSharedLineMark.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;
class ScreenplaySharedUndo;
class ScreenplayTextView;

// What the editor asks of a shared script's editor binding. The binding is attached to the document; the
// editor reaches it through ScreenplayEditorDocument::sharedEditorLink. Main thread.
class NativeSharedEditorLink {
public:
    using MarksHandler = std::function<void(const QList<NativeSharedLineMark>&)>;

    virtual ~NativeSharedEditorLink() = default;

    // The binding as an object, so callbacks can hold it weakly.
    virtual QObject* linkObject() = 0;
    virtual bool isDisposed() const = 0;

    // The text view the binding renders into; the editor gives it its own.
    virtual ScreenplayTextView* textView() const = 0;
    virtual void setTextView(ScreenplayTextView* textView) = 0;
    // Longest paste accepted, in UTF-16 units.
    virtual qsizetype pasteLimit() const = 0;
    // The shared undo history the text view's Undo and Redo go to.
    virtual ScreenplaySharedUndo* history() = 0;
    virtual const QList<NativeSharedLineMark>& marks() const = 0;
    virtual void setOnMarks(MarksHandler handler) = 0;
    // Told after every edit of this writer the engine took.
    virtual void setOnLanded(std::function<void()> handler) = 0;

    // The text view refused a paste for the limit.
    virtual void pasteRefused() = 0;
    virtual void applyRenames() = 0;
    // Renders the engine's current lines into the text view (when nothing local waits).
    virtual void pumpRender() = 0;
    // An input method's composition ended.
    virtual void compositionEnded() = 0;
    // The collision marks' actions; each starts an edit and drops its outcome.
    virtual void resolveCollision(qint64 elementId, const QString& text) = 0;
    virtual void acknowledgeRestored(qint64 elementId) = 0;
};
