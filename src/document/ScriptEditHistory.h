#pragma once

#include "document/EditedRange.h"
#include "document/ScriptChange.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUndoStack;

// A script's edit history: its undo steps and the change states that tell whether it matches its file.
// Every change gives the script a new state number; undo and redo return to the states they came from, and
// a save marks the state it wrote, so undoing back to the saved script makes it match its file again.
//
// An undo step replays a change through the document's own operations (the `undo` and `redo` it is given);
// while it does, the history registers no new step and the change takes the state the step returns to.
class ScriptEditHistory {
public:
    // The operations a typing step replays through: the element list now, and replacing it.
    struct Elements {
        std::function<const ScreenplayElementList&()> current;
        std::function<void(const ScreenplayElementList&)> replace;
    };

    // The undo stack is `owner`'s child. `returnedTo` runs when a replayed step changed nothing: the
    // script's state goes back all the same, and the owner tells whether that changed its edited mark.
    ScriptEditHistory(QObject* owner, Elements elements, std::function<void(quint64 state)> returnedTo);

    QUndoStack* undoStack() const { return m_undoStack; }

    quint64 state() const { return m_current; }
    bool matchesSaved() const { return m_current == m_saved; }
    // A change was made: a new state, or the one the step being replayed returns to.
    void changed();
    // The script matches its file as it stood at `state` (where a save began), or as it stands now.
    void saved(quint64 state) { m_saved = state; }
    void savedNow() { m_saved = m_current; }
    // A state of its own, for a script replaced whole (its file's version read again).
    void startNewState() { m_current = ++m_last; }
    void moveTo(quint64 state) { m_current = state; }

    // Whether an undo or redo is being replayed: a change made now is the replay's.
    bool isReplaying() const { return m_replaying; }
    ScriptChange::Origin originOfChange(ScriptChange::Origin otherwise) const
    {
        return m_replaying ? ScriptChange::Origin::Undo : otherwise;
    }

    // Registers one undo step named `actionName` from `stateBefore` to the state now (nothing while a
    // step is replayed).
    void push(const QString& actionName, quint64 stateBefore, std::function<void()> undo, std::function<void()> redo);
    // An edit of the element list. The step keeps only the elements the edit changed, so that undo memory
    // grows with the edits, not with the script; a run of typing (`join`) is one step named "Typing".
    void pushElements(const ElementSplice& edit, quint64 stateBefore, UndoJoin join);

private:
    class Step;
    class TypingStep;

    QUndoStack* m_undoStack;
    Elements m_elements;
    std::function<void(quint64)> m_returnedTo;
    quint64 m_current = 0;
    quint64 m_saved = 0;
    quint64 m_last = 0;
    bool m_replaying = false;
    // Counts undos and redos: a run of typing never joins a step made before one.
    quint64 m_replays = 0;
    std::optional<quint64> m_replayTarget;
};
