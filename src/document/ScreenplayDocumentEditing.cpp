// Editing: every change of the script's content made here (the element list, restores of a whole model,
// script notes, element geometry, scene colours, the title page and Script Assist settings), each applied
// as one change with one undo step (ScriptEditHistory), and the stamping of the model after every edit. The
// beat board's cards are changed by ScriptCards, through the same apply() and publish().
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/ScriptChange.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Defaults.h"

#include <QUndoStack>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

ScriptChange::Origin ScreenplayDocument::editOrigin() const
{
    return m_history.originOfChange(ScriptChange::Origin::Editing);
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
    // The content alone: a view redoes what the change replaced, and nothing that only follows changed().
    if (change.parts)
        Q_EMIT contentChanged(change);
}

void ScreenplayDocument::replaceElements(const ScreenplayElementList& elements,
                                         std::optional<EditedRange> editedRange, UndoJoin join)
{
    const bool keepsUndo = m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Elements);
    // Unit for unit: a composed letter replaced by its decomposed form is a change.
    if (sameLines(elements, m_model.elements))
        return;

    const ScreenplayElementList previous = m_model.elements;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofElements(previous, elements, editOrigin()));
    prepareModelForSave();
    if (m_services.writingStats)
        m_services.writingStats->record(m_model.id, m_model.stats.words, m_model.stats.pages, now(),
                                        writingStatsTimeoutMinutes());
    updateChangeCount(ChangeKind::Done);
    if (keepsUndo)
        m_history.pushElements(change.elements, stateBefore, join);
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
        m_counts.recountSoon();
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
    const quint64 stateBefore = m_history.state();
    const ScriptChange change
        = replaceModel(restored, m_history.originOfChange(ScriptChange::Origin::Restore));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    m_history.push(actionName, stateBefore, [this, previous, actionName] { restoreContent(previous, actionName); },
                 [this, restored, actionName] { restoreContent(restored, actionName); });
    publish(change);
}

void ScreenplayDocument::replaceScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (notes == m_model.notes)
        return;
    const QList<ScreenplayScriptNote> previous = m_model.notes;
    editField(ScriptChange::ofNotes(notes, editOrigin()), [this, previous] { replaceScriptNotes(previous); },
              [this, notes] { replaceScriptNotes(notes); });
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

void ScreenplayDocument::prepareModelForSave()
{
    m_model.app = QStringLiteral("quirewell");
    m_model.updatedAt = scriptTimestamp(now());
    m_model.stats = m_counts.count(m_model.elements);
}

void ScreenplayDocument::editField(const ScriptChange& change, std::function<void()> undo, std::function<void()> redo)
{
    const quint64 stateBefore = m_history.state();
    apply(change);
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(change.parts))
        m_history.push({}, stateBefore, std::move(undo), std::move(redo));
    publish(change);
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
