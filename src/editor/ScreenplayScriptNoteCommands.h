#pragma once

#include "editor/ScriptNotePopover.h"
#include "model/ScreenplayScriptNote.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class NativeScriptNoteEditor;
class QMenu;
class ScreenplayTextView;

// The writer's operations on script notes in the text view: insert a note at the selection, open one
// by clicking its marker, edit it in a popover, delete it, step to the previous or next note in text
// order, and the context menu's insert item. Every command that changes notes changes the view's list
// first (which redraws the changed markers) and then hands the whole list to the editor's delegate,
// which stores it in the document as one edit.
class ScreenplayScriptNoteCommands : public QObject {
    Q_OBJECT

public:
    static constexpr auto insertActionTitle = "Insert ScriptNote";

    explicit ScreenplayScriptNoteCommands(ScreenplayTextView& view);

    // The clock the note forms stamp each change with: the system's unless another is set.
    void setClock(std::function<QDateTime()> now);

    // Beeps when notes may not be added or there is no element at the selection.
    void insertScreenplayScriptNote();
    void showScriptNote(const QString& id);
    NativeScriptNoteEditor* scriptNoteEditor(const ScreenplayScriptNote& note);
    void updateScriptNote(const ScreenplayScriptNote& note);
    void deleteScriptNote(const QString& id);
    void navigateScriptNotes(const QString& from, int direction);
    // Opens the note whose marker area holds the point (view points); false when none does.
    bool openScriptNote(QPointF point);

    // The context menu: the caret goes to the clicked spot first (a selection clicked inside stays), so
    // that a note inserted from the menu anchors there; then the insert item is added once.
    void prepareContextMenu(QPointF point);
    void addToContextMenu(QMenu& menu);

    ScriptNotePopover* scriptNotePopover() const { return m_popover; }
    void closePopover();

private:
    void notesChanged(const QList<ScreenplayScriptNote>& notes);

    ScreenplayTextView& m_view;
    std::function<QDateTime()> m_now; // none: the system's
    QPointer<ScriptNotePopover> m_popover;
};
