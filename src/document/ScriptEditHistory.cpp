#include "document/ScriptEditHistory.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

// One undo step: undo and redo call the same replace operation with the value before and after the edit,
// and return the script to the change state it had then.
class ScriptEditHistory::Step : public QUndoCommand {
public:
    Step(ScriptEditHistory& history, const QString& actionName, quint64 stateBefore, quint64 stateAfter,
         std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(actionName)
        , m_history(history)
        , m_stateBefore(stateBefore)
        , m_stateAfter(stateAfter)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    {}

    void undo() override { run(m_undo, m_stateBefore); }

    void redo() override
    {
        // The stack redoes a step when it is pushed; the edit has already been made by then.
        if (std::exchange(m_pushed, false))
            return;
        run(m_redo, m_stateAfter);
    }

protected:
    void run(const std::function<void()>& replace, quint64 state)
    {
        ScriptEditHistory& history = m_history;
        ++history.m_replays;
        history.m_replaying = true;
        history.m_replayTarget = state;
        replace();
        if (history.m_replayTarget) {
            // The replacement found nothing to change; the change state still goes back.
            history.m_replayTarget.reset();
            history.m_returnedTo(state);
        }
        history.m_replaying = false;
    }

    ScriptEditHistory& m_history;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_pushed = true;
};

// A run of typing as one step: each later keystroke of the run joins it, so that one undo takes back
// everything typed since the caret last moved elsewhere. The step keeps one splice, from the list before
// the run to the list after its last keystroke.
class ScriptEditHistory::TypingStep final : public ScriptEditHistory::Step {
public:
    TypingStep(ScriptEditHistory& history, quint64 stateBefore, quint64 stateAfter,
               std::shared_ptr<ElementSplice> splice, bool continues)
        : Step(
            history, QStringLiteral("Typing"), stateBefore, stateAfter,
            [&history, splice] { history.m_elements.replace(splice->undone(history.m_elements.current())); },
            [&history, splice] { history.m_elements.replace(splice->redone(history.m_elements.current())); })
        , m_splice(std::move(splice))
        , m_continues(continues)
        , m_replays(history.m_replays)
    {}

    int id() const override { return 1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const TypingStep*>(other);
        if (!next || !next->m_continues || next->m_replays != m_replays)
            return false;
        // The lists on either side of the run, back from the list as it stands now (after `next`).
        const ScreenplayElementList& now = m_history.m_elements.current();
        if (std::optional<ElementSplice> joined = ElementSplice::joined(*m_splice, *next->m_splice, now)) {
            *m_splice = std::move(*joined);
        } else {
            const ScreenplayElementList beforeNext = next->m_splice->undone(now);
            *m_splice = ElementSplice::between(m_splice->undone(beforeNext), now);
        }
        m_stateAfter = next->m_stateAfter;
        return true;
    }

private:
    std::shared_ptr<ElementSplice> m_splice;
    bool m_continues;
    quint64 m_replays;
};

ScriptEditHistory::ScriptEditHistory(QObject* owner, Elements elements, std::function<void(quint64)> returnedTo)
    : m_undoStack(new QUndoStack(owner))
    , m_elements(std::move(elements))
    , m_returnedTo(std::move(returnedTo))
{}

void ScriptEditHistory::changed()
{
    if (m_replayTarget)
        m_current = *std::exchange(m_replayTarget, std::nullopt);
    else
        m_current = ++m_last;
}

void ScriptEditHistory::push(const QString& actionName, quint64 stateBefore, std::function<void()> undo,
                             std::function<void()> redo)
{
    if (m_replaying)
        return; // undo and redo steps replay through the same operations; they register nothing new
    m_undoStack->push(new Step(*this, actionName, stateBefore, m_current, std::move(undo), std::move(redo)));
}

void ScriptEditHistory::pushElements(const ElementSplice& edit, quint64 stateBefore, UndoJoin join)
{
    auto splice = std::make_shared<ElementSplice>(edit);
    if (join == UndoJoin::Alone) {
        push(
            {}, stateBefore, [this, splice] { m_elements.replace(splice->undone(m_elements.current())); },
            [this, splice] { m_elements.replace(splice->redone(m_elements.current())); });
        return;
    }
    if (m_replaying)
        return;
    // The stack joins a later keystroke to the run's step when that is the step on top.
    m_undoStack->push(
        new TypingStep(*this, stateBefore, m_current, std::move(splice), join == UndoJoin::ContinuesTyping));
}
