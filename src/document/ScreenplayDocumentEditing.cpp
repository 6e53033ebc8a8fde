// Editing: the element list, restores of a whole model, script notes, element geometry and scene colours,
// each with one undo step, and the stamping of the model after every edit.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScriptChange.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Defaults.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <memory>
#include <optional>

// One undo step: undo and redo call the same replace operation with the value before and after the edit,
// and return the document to the change state it had then, so undoing back to the saved script makes it
// unedited again.
class ScreenplayDocument::UndoStep : public QUndoCommand {
public:
    UndoStep(ScreenplayDocument& document, const QString& actionName, quint64 stateBefore, quint64 stateAfter,
             std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(actionName)
        , m_document(document)
        , m_stateBefore(stateBefore)
        , m_stateAfter(stateAfter)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    {
    }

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
        ScreenplayDocument& document = m_document;
        ++document.m_undoRuns;
        document.m_performingUndo = true;
        document.m_undoTargetState = state;
        replace();
        if (document.m_undoTargetState) {
            // The replacement found nothing to change; the change state still goes back.
            document.m_undoTargetState.reset();
            const bool wasEdited = document.isEdited();
            document.m_currentState = state;
            if (wasEdited != document.isEdited())
                Q_EMIT document.editedChanged(document.isEdited());
        }
        document.m_performingUndo = false;
    }

    ScreenplayDocument& m_document;
    quint64 m_stateBefore;
    quint64 m_stateAfter;
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_pushed = true;
};


// A run of typing as one step: each later keystroke of the run joins it, so that one undo takes back
// everything typed since the caret last moved elsewhere. The step keeps one splice, from the list before
// the run to the list after its last keystroke.
class ScreenplayDocument::TypingStep final : public ScreenplayDocument::UndoStep {
public:
    TypingStep(ScreenplayDocument& document, quint64 stateBefore, quint64 stateAfter,
               std::shared_ptr<ElementSplice> splice, bool continues)
        : UndoStep(document, QStringLiteral("Typing"), stateBefore, stateAfter,
                   [&document, splice] { document.replaceElements(splice->undone(document.m_model.elements)); },
                   [&document, splice] { document.replaceElements(splice->redone(document.m_model.elements)); })
        , m_splice(std::move(splice))
        , m_continues(continues)
        , m_undoRuns(document.m_undoRuns)
    {
    }

    int id() const override { return 1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const TypingStep*>(other);
        if (!next || !next->m_continues || next->m_undoRuns != m_undoRuns)
            return false;
        // The lists on either side of the run, back from the list as it stands now (after `next`).
        const ScreenplayElementList& now = m_document.m_model.elements;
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
    quint64 m_undoRuns;
};

void ScreenplayDocument::pushUndoStep(const QString& actionName, quint64 stateBefore, std::function<void()> undo,
                                      std::function<void()> redo)
{
    if (m_performingUndo)
        return; // undo and redo steps replay through the same operations; they register nothing new
    m_undoStack->push(new UndoStep(*this, actionName, stateBefore, m_currentState, std::move(undo), std::move(redo)));
}

void ScreenplayDocument::pushElementsStep(const ElementSplice& edit, quint64 stateBefore, UndoJoin join)
{
    // The step keeps only the elements the edit changed, so that undo memory grows with the edits,
    // not with the length of the script: a keystroke costs one element, not a copy of the list.
    auto splice = std::make_shared<ElementSplice>(edit);
    if (join == UndoJoin::Alone) {
        pushUndoStep({}, stateBefore, [this, splice] { replaceElements(splice->undone(m_model.elements)); },
                     [this, splice] { replaceElements(splice->redone(m_model.elements)); });
        return;
    }
    if (m_performingUndo)
        return;
    // The stack joins a later keystroke to the run's step when that is the step on top.
    m_undoStack->push(new TypingStep(*this, stateBefore, m_currentState, std::move(splice),
                                     join == UndoJoin::ContinuesTyping));
}

ScriptChange::Origin ScreenplayDocument::editOrigin() const
{
    return m_performingUndo ? ScriptChange::Origin::Undo : ScriptChange::Origin::Editing;
}

ScriptChange ScreenplayDocument::apply(ScriptChange change)
{
    change.applyTo(m_model);
    return change;
}

ScriptChange ScreenplayDocument::replaceModel(QuirewellDocumentModel model, ScriptChange::Origin origin)
{
    ScriptChange change = ScriptChange::between(m_model, model, origin);
    m_model = std::move(model);
    return change;
}

void ScreenplayDocument::publish(const ScriptChange& change)
{
    if (change.parts)
        Q_EMIT contentChanged(change);
    Q_EMIT changed();
}

void ScreenplayDocument::replaceElements(const ScreenplayElementList& elements,
                                         std::optional<EditedRange> editedRange, UndoJoin join)
{
    const bool keepsUndo = m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Elements);
    // Unit for unit: a composed letter replaced by its decomposed form is a change.
    if (sameLines(elements, m_model.elements))
        return;

    const ScreenplayElementList previous = m_model.elements;
    const quint64 stateBefore = m_currentState;
    const ScriptChange change = apply(ScriptChange::ofElements(previous, elements, editOrigin()));
    prepareModelForSave();
    if (m_services.writingStats)
        m_services.writingStats->record(m_model.id, m_model.stats.words, m_model.stats.pages, now(),
                                        writingStatsTimeoutMinutes());
    updateChangeCount(ChangeKind::Done);
    if (keepsUndo)
        pushElementsStep(change.elements, stateBefore, join);
    publish(change);
    m_scriptStorage->takeLocalElements(editedRange, previous, m_model.elements);
}

void ScreenplayDocument::showShared(QuirewellDocumentModel model)
{
    if (model == m_model)
        return;
    // A shared script's model comes without its counts: they are the shown lines', counted here, or a
    // script opened and closed untouched would send its summary as an empty one.
    const bool uncounted = model.elements != m_model.elements || model.stats != m_model.stats;
    publish(replaceModel(std::move(model), ScriptChange::Origin::OtherWriter));
    if (uncounted)
        recountStatsSoon();
}

void ScreenplayDocument::restoreContent(const QuirewellDocumentModel& model, const QString& actionName)
{
    if (!m_scriptStorage->documentKeepsChanges())
        return;
    // A restore never changes the script's identity or creation time.
    QuirewellDocumentModel restored = model;
    restored.id = m_model.id;
    restored.createdAt = m_model.createdAt;
    if (restored == m_model)
        return;

    const QuirewellDocumentModel previous = m_model;
    const quint64 stateBefore = m_currentState;
    const ScriptChange change
        = replaceModel(restored, m_performingUndo ? ScriptChange::Origin::Undo : ScriptChange::Origin::Restore);
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    pushUndoStep(actionName, stateBefore, [this, previous, actionName] { restoreContent(previous, actionName); },
                 [this, restored, actionName] { restoreContent(restored, actionName); });
    publish(change);
}

void ScreenplayDocument::replaceScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (notes == m_model.notes)
        return;
    const QList<ScreenplayScriptNote> previous = m_model.notes;
    const quint64 stateBefore = m_currentState;
    const bool keepsUndo = m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Notes);
    const ScriptChange change = apply(ScriptChange::ofNotes(notes, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (keepsUndo)
        pushUndoStep({}, stateBefore, [this, previous] { replaceScriptNotes(previous); },
                     [this, notes] { replaceScriptNotes(notes); });
    publish(change);
    fieldChanged();
}

void ScreenplayDocument::updateElementGeometry(qint64 id, double indentLeft, double elementWidth,
                                               double firstLineIndent)
{
    if (!accessPolicy().canEdit)
        return;
    ScreenplayElementList elements = m_model.elements;
    // Found through the list's reading side, so that only the element's own chunk is copied.
    const auto found = std::find_if(elements.cbegin(), elements.cend(),
                                    [id](const ScreenplayElement& element) { return element.id() == id; });
    if (found == elements.cend())
        return;
    if (found->indentLeft() == indentLeft && found->elementWidth() == elementWidth
        && found->firstLineIndent() == firstLineIndent)
        return;
    // The setters refuse values that are infinite or not numbers; such a value leaves its field as it was.
    ScreenplayElement& element = elements[found.index()];
    element.setIndentLeft(indentLeft);
    element.setElementWidth(elementWidth);
    element.setFirstLineIndent(firstLineIndent);
    replaceElements(elements);
}

void ScreenplayDocument::updateSceneColor(qint64 id, const std::optional<QString>& color)
{
    if (!accessPolicy().canEdit)
        return;
    const QMap<qint64, QString> colors = m_model.sceneColors();
    const auto stored = colors.constFind(id);
    const std::optional<QString> current = stored == colors.cend() ? std::nullopt : std::optional(*stored);
    if (current == color)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateSceneColor(id, color);
    replaceDocumentSettings(updated.documentSettings);
}

void ScreenplayDocument::replaceDocumentSettings(const std::optional<JSONValue>& settings)
{
    if (m_model.documentSettings == settings)
        return;
    const std::optional<JSONValue> previous = m_model.documentSettings;
    const quint64 stateBefore = m_currentState;
    const ScriptChange change = apply(ScriptChange::ofSettings(settings, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Settings))
        pushUndoStep({}, stateBefore, [this, previous] { replaceDocumentSettings(previous); },
                     [this, settings] { replaceDocumentSettings(settings); });
    publish(change);
    fieldChanged();
}

void ScreenplayDocument::prepareModelForSave()
{
    m_model.app = QStringLiteral("quirewell");
    m_model.updatedAt = scriptTimestamp(now());
    m_model.stats = m_measure.stats(m_model.elements);
    ++m_measureChanges;
}

void ScreenplayDocument::fieldChanged()
{
    m_scriptStorage->takeLocalFieldChange();
}

int ScreenplayDocument::writingStatsTimeoutMinutes() const
{
    const std::optional<qint64> stored = m_services.defaults
        ? m_services.defaults->intValue(QStringLiteral("quirewell.writingStats.timeoutMinutes"))
        : std::nullopt;
    if (!stored || *stored <= 0)
        return 3;
    return int(std::clamp<qint64>(*stored, 1, 30));
}
