// Editing: the element list, restores of a whole model, script notes, element geometry and scene colours,
// each with one undo step, and the stamping of the model after every edit.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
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

namespace {

// One edit of an element list as the stretch it replaced: the elements before and after the edit
// between the unchanged head and tail, which the lists on either side of the edit share.
struct ElementsSplice {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
    ScreenplayElementList before;
    ScreenplayElementList after;

    static ElementsSplice between(const ScreenplayElementList& before, const ScreenplayElementList& after)
    {
        ElementsSplice splice;
        const qsizetype shorter = std::min(before.size(), after.size());
        // Shared storage first: most of a long script's lines are the very same on both sides.
        const auto same = [](const ScreenplayElement& a, const ScreenplayElement& b) {
            return a.sharesStorageWith(b) || sameLine(a, b);
        };
        for (;;) {
            splice.prefix = before.sharedPrefixFrom(after, splice.prefix);
            if (splice.prefix == shorter || !same(before[splice.prefix], after[splice.prefix]))
                break;
            ++splice.prefix;
        }
        for (;;) {
            splice.suffix = before.sharedSuffixFrom(after, splice.suffix, shorter - splice.prefix);
            if (splice.suffix == shorter - splice.prefix
                || !same(before[before.size() - 1 - splice.suffix], after[after.size() - 1 - splice.suffix]))
                break;
            ++splice.suffix;
        }
        splice.before = before.mid(splice.prefix, before.size() - splice.prefix - splice.suffix);
        splice.after = after.mid(splice.prefix, after.size() - splice.prefix - splice.suffix);
        return splice;
    }

    // The one splice from the list before `first` to `now`, the list after `second`, which follows it:
    // made from the two splices' stretches, not from both whole lists, so that joining a keystroke to a
    // run of typing costs the keystroke, not the script. None when the two do not fit one another.
    static std::optional<ElementsSplice> joined(const ElementsSplice& first, const ElementsSplice& second,
                                                const ScreenplayElementList& now)
    {
        const qsizetype n0 = first.prefix + first.before.size() + first.suffix;
        const qsizetype n1 = first.prefix + first.after.size() + first.suffix;
        const qsizetype n2 = now.size();
        if (n1 != second.prefix + second.before.size() + second.suffix
            || n2 != second.prefix + second.after.size() + second.suffix)
            return std::nullopt;
        // The list between the two edits, and the one before both, at a place.
        const auto afterFirst = [&](qsizetype i) -> const ScreenplayElement& {
            if (i < second.prefix)
                return now[i];
            if (i < second.prefix + second.before.size())
                return second.before[i - second.prefix];
            return now[i - n1 + n2];
        };
        const auto original = [&](qsizetype i) -> const ScreenplayElement& {
            if (i < first.prefix)
                return afterFirst(i);
            if (i < first.prefix + first.before.size())
                return first.before[i - first.prefix];
            return afterFirst(i - n0 + n1);
        };
        const qsizetype prefix = std::min(first.prefix, second.prefix);
        const qsizetype suffix = std::min(first.suffix, second.suffix);
        ScreenplayElementList before;
        before.reserve(n0 - prefix - suffix);
        for (qsizetype i = prefix; i < n0 - suffix; ++i)
            before.append(original(i));
        ElementsSplice splice = ElementsSplice::between(before, now.mid(prefix, n2 - prefix - suffix));
        splice.prefix += prefix;
        splice.suffix += suffix;
        return splice;
    }

    // The list before the edit, from the list after it; the undo stack guarantees that order, and a
    // list of another length is left as it is.
    ScreenplayElementList undone(const ScreenplayElementList& current) const
    {
        return replaced(current, after.size(), before);
    }
    ScreenplayElementList redone(const ScreenplayElementList& current) const
    {
        return replaced(current, before.size(), after);
    }

private:
    ScreenplayElementList replaced(const ScreenplayElementList& current, qsizetype middle,
                                   const ScreenplayElementList& with) const
    {
        if (current.size() != prefix + middle + suffix) {
            qCWarning(lcDocument) << "an undo step does not fit the element list; nothing changed";
            return current;
        }
        ScreenplayElementList result = current;
        result.replace(prefix, middle, with);
        return result;
    }
};

} // namespace

// A run of typing as one step: each later keystroke of the run joins it, so that one undo takes back
// everything typed since the caret last moved elsewhere. The step keeps one splice, from the list before
// the run to the list after its last keystroke.
class ScreenplayDocument::TypingStep final : public ScreenplayDocument::UndoStep {
public:
    TypingStep(ScreenplayDocument& document, quint64 stateBefore, quint64 stateAfter,
               std::shared_ptr<ElementsSplice> splice, bool continues)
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
        if (std::optional<ElementsSplice> joined = ElementsSplice::joined(*m_splice, *next->m_splice, now)) {
            *m_splice = std::move(*joined);
        } else {
            const ScreenplayElementList beforeNext = next->m_splice->undone(now);
            *m_splice = ElementsSplice::between(m_splice->undone(beforeNext), now);
        }
        m_stateAfter = next->m_stateAfter;
        return true;
    }

private:
    std::shared_ptr<ElementsSplice> m_splice;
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

void ScreenplayDocument::pushElementsStep(const ScreenplayElementList& previous, quint64 stateBefore,
                                          UndoJoin join)
{
    // The step keeps only the elements the edit changed, so that undo memory grows with the edits,
    // not with the length of the script: a keystroke costs one element, not a copy of the list.
    auto splice = std::make_shared<ElementsSplice>(ElementsSplice::between(previous, m_model.elements));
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

void ScreenplayDocument::replaceElements(const ScreenplayElementList& elements,
                                         std::optional<EditedRange> editedRange, UndoJoin join)
{
    const bool boundToSharedEditor = isBoundToSharedEditor();
    // Unit for unit: a composed letter replaced by its decomposed form is a change.
    if (sameLines(elements, m_model.elements))
        return;

    const ScreenplayElementList previous = m_model.elements;
    const quint64 stateBefore = m_currentState;
    m_model.elements = elements;
    prepareModelForSave();
    if (m_services.writingStats)
        m_services.writingStats->record(m_model.id, m_model.stats.words, m_model.stats.pages, now(),
                                        writingStatsTimeoutMinutes());
    updateChangeCount(ChangeKind::Done);
    if (!boundToSharedEditor)
        pushElementsStep(previous, stateBefore, join);
    Q_EMIT changed();
    if (m_sharedEditor)
        m_sharedEditor->localChange(editedRange, previous, m_model.elements);
}

void ScreenplayDocument::showShared(QuirewellDocumentModel model)
{
    if (model == m_model)
        return;
    // A shared script's model comes without its counts: they are the shown lines', counted here, or a
    // script opened and closed untouched would send its summary as an empty one.
    const bool uncounted = model.elements != m_model.elements || model.stats != m_model.stats;
    m_model = std::move(model);
    Q_EMIT changed();
    if (uncounted)
        recountStatsSoon();
}

void ScreenplayDocument::restoreContent(const QuirewellDocumentModel& model, const QString& actionName)
{
    if (m_sharedWindow)
        return;
    // A restore never changes the script's identity or creation time.
    QuirewellDocumentModel restored = model;
    restored.id = m_model.id;
    restored.createdAt = m_model.createdAt;
    if (restored == m_model)
        return;

    const QuirewellDocumentModel previous = m_model;
    const quint64 stateBefore = m_currentState;
    m_model = restored;
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    pushUndoStep(actionName, stateBefore, [this, previous, actionName] { restoreContent(previous, actionName); },
                 [this, restored, actionName] { restoreContent(restored, actionName); });
    Q_EMIT changed();
}

void ScreenplayDocument::replaceScriptNotes(const QList<ScreenplayScriptNote>& notes)
{
    if (notes == m_model.notes)
        return;
    const QList<ScreenplayScriptNote> previous = m_model.notes;
    const quint64 stateBefore = m_currentState;
    const bool boundToSharedFields = isBoundToSharedFields();
    m_model.notes = notes;
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (!boundToSharedFields)
        pushUndoStep({}, stateBefore, [this, previous] { replaceScriptNotes(previous); },
                     [this, notes] { replaceScriptNotes(notes); });
    Q_EMIT changed();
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
    m_model.documentSettings = settings;
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (!isBoundToSharedFields())
        pushUndoStep({}, stateBefore, [this, previous] { replaceDocumentSettings(previous); },
                     [this, settings] { replaceDocumentSettings(settings); });
    Q_EMIT changed();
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
    if (m_sharedFields)
        m_sharedFields->localChange();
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
