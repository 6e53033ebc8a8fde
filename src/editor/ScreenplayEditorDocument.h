#pragma once

#include "document/EditedRange.h"
#include "document/ScriptChange.h"
#include "model/ScreenplayElementList.h"
#include "model/ScreenplayScriptNote.h"
#include "model/ScriptAssistSettings.h"

#include <QList>
#include <QObject>

#include <optional>

class MainOperationWatch;
class NativeSharedEditorLink;
class ScreenplayMeasure;
class NativeSharedEditorWindow;
class ScreenplayTextView;

// What the editor uses of the document it edits: the element list, the Script Assist settings, whether
// the writer may edit now, the one operation that takes an edited list, and undo. The document object's
// adapter (ScreenplayDocumentEditorAdapter) is the one used by the application; tests drive the editor
// with a small fake. Main thread only.
class ScreenplayEditorDocument : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual const ScreenplayElementList& elements() const = 0;
    // The script's own settings; none means the defaults.
    virtual std::optional<ScriptAssistSettings> scriptAssist() const = 0;
    virtual bool canEdit() const = 0;
    // Takes the editor's list after a text change, with the stretch of text the writer changed. A list
    // equal line for line to the current one changes nothing.
    virtual void replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange) = 0;
    // The same for a change the writer typed; `join` says whether it continues the run of typing before
    // it, which undoes as one step.
    virtual void replaceTypedElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange,
                                      UndoJoin)
    {
        replaceElements(elements, editedRange);
    }
    // The script's notes, and the one operation that takes an edited list; an equal list changes nothing.
    virtual const QList<ScreenplayScriptNote>& scriptNotes() const
    {
        static const QList<ScreenplayScriptNote> none;
        return none;
    }
    virtual void replaceScriptNotes(const QList<ScreenplayScriptNote>&) {}
    // A text change that moved notes: one edit, so that one undo takes back the text and the notes.
    virtual void replaceElementsAndScriptNotes(const ScreenplayElementList& elements,
                                               std::optional<EditedRange> editedRange,
                                               const QList<ScreenplayScriptNote>& notes)
    {
        replaceElements(elements, editedRange);
        replaceScriptNotes(notes);
    }
    // Whether edits go to a shared script's binding, whose remote changes arrive matched by element id.
    virtual bool hasSharedEditor() const { return false; }
    // A shared script's window and editor binding as the editor attaches to them; none otherwise.
    virtual NativeSharedEditorWindow* sharedEditorWindow() const { return nullptr; }
    virtual NativeSharedEditorLink* sharedEditorLink() const { return nullptr; }
    // The text view of the shared editor, which the shared window's binding renders into.
    virtual void setSharedTextView(ScreenplayTextView*) {}

    // The measure of the editor's last page count, offered after every count: a document whose own
    // measure has measured nothing yet takes it, so that it need not measure the whole script again.
    virtual void seedMeasure(const ScreenplayMeasure&) {}
    // The application's main-thread watchdog, under whose "editing" operation the editor takes in the
    // writer's text changes; none: they run untagged.
    virtual MainOperationWatch* operationWatch() const { return nullptr; }

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

Q_SIGNALS:
    // The element list changed as `stretch` says (the elements kept before and after it, the elements it
    // replaced and those put in their place), coming from `origin`; elements() is already the new list.
    // Told at once, before changed(): the editor shows another writer's lines as they arrive.
    void elementsChanged(const ElementSplice& stretch, ScriptChange::Origin origin);
    // The document published a change of what the editor shows: its elements, notes, Script Assist
    // settings, or whether the writer may edit.
    void changed();
};
