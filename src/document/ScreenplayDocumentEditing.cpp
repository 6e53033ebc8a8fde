// Editing: every change of the script's content made here (the element list, restores of a whole model,
// script notes, element geometry, scene colours, the title page, Script Assist settings and the beat board's
// cards), each applied as one change with one undo step (ScriptEditHistory), the stamping of the model after
// every edit, and the text views hold in place until their edit ends.
#include "document/ScreenplayDocument.h"

#include "document/DocumentLogging.h"
#include "document/DocumentSharedBoard.h"
#include "document/ScriptChange.h"
#include "model/BeatBoardCards.h"
#include "model/NativeBeatBoardSteps.h"
#include "model/ScreenplayElementLines.h"
#include "platform/Defaults.h"

#include <QSet>
#include <QUndoStack>
#include <QUuid>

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
    const quint64 stateBefore = m_history.state();
    const bool keepsUndo = m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Notes);
    const ScriptChange change = apply(ScriptChange::ofNotes(notes, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (keepsUndo)
        m_history.push({}, stateBefore, [this, previous] { replaceScriptNotes(previous); },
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
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofSettings(settings, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Settings))
        m_history.push({}, stateBefore, [this, previous] { replaceDocumentSettings(previous); },
                     [this, settings] { replaceDocumentSettings(settings); });
    publish(change);
    fieldChanged();
}

void ScreenplayDocument::prepareModelForSave()
{
    m_model.app = QStringLiteral("quirewell");
    m_model.updatedAt = scriptTimestamp(now());
    m_model.stats = m_counts.count(m_model.elements);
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

// Edits of the title page and the Script Assist settings: each replaces one whole part of the model, so
// its undo step keeps the part as it was and replaces it back.
void ScreenplayDocument::setTitlePageNotice(std::optional<QString> notice)
{
    if (m_titlePageNotice == notice)
        return;
    m_titlePageNotice = std::move(notice);
    Q_EMIT changed();
}

void ScreenplayDocument::updateTitlePageField(const QString& field, const QString& value)
{
    // A field that has no entry yet is always a change, even to the empty text.
    const QMap<QString, QString> fields = m_model.titlePageFields();
    const auto stored = fields.constFind(field);
    if (stored != fields.cend() && *stored == value)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageField(field, value);
    // The title's text also names the script; undo puts back the title page alone.
    replaceTitlePage(updated.titlePage, updated.meta.title);
}

void ScreenplayDocument::updateTitlePageImage(const std::optional<QString>& dataURL,
                                              const std::optional<QString>& name)
{
    if (const std::optional<qsizetype> limit = m_scriptStorage->titlePageImageLimit();
        limit && dataURL && dataURL->size() > *limit) {
        setTitlePageNotice(QStringLiteral("That image is too large for a shared script."));
        return;
    }
    setTitlePageNotice(std::nullopt);
    const QMap<QString, QString> fields = m_model.titlePageFields();
    const auto stored = [&fields](const QString& key) {
        const auto it = fields.constFind(key);
        return it == fields.cend() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    if (stored(QStringLiteral("imageDataUrl")) == dataURL && stored(QStringLiteral("imageName")) == name)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageImage(dataURL, name);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

void ScreenplayDocument::updateTitlePageImageLayout(const NativeTitlePageImageLayout& layout)
{
    const NativeTitlePageImageLayout clamped = layout.clampedToPage();
    if (clamped == m_model.titlePageImageLayout())
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageImageLayout(clamped);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

void ScreenplayDocument::updateTitlePageStyle(const QString& field, const NativeTitlePageStyle& style)
{
    if (m_model.titlePageStyle(field) == style)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageStyle(field, style);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

void ScreenplayDocument::replaceTitlePage(const JSONValue& titlePage, const QString& title)
{
    // Undo puts back the title page alone; the script keeps the title it has then.
    const JSONValue previous = m_model.titlePage;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofTitlePage(titlePage, title, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::TitlePage))
        m_history.push({}, stateBefore, [this, previous] { replaceTitlePage(previous, m_model.meta.title); },
                     [this, titlePage] { replaceTitlePage(titlePage, m_model.meta.title); });
    publish(change);
    fieldChanged();
}

void ScreenplayDocument::updateScriptAssist(const ScriptAssistSettings& settings)
{
    const ScriptAssistSettings& current = m_model.scriptAssist ? *m_model.scriptAssist : ScriptAssistSettings::defaults();
    if (settings == current)
        return;
    replaceScriptAssist(settings);
}

void ScreenplayDocument::replaceScriptAssist(const std::optional<ScriptAssistSettings>& settings)
{
    const std::optional<ScriptAssistSettings> previous = m_model.scriptAssist;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofScriptAssist(settings, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::ScriptAssist))
        m_history.push({}, stateBefore, [this, previous] { replaceScriptAssist(previous); },
                     [this, settings] { replaceScriptAssist(settings); });
    publish(change);
    fieldChanged();
}

// The beat board's card operations. A file script takes each as an undoable edit of the card list; a
// shared script changes its model at once and hands the changed cards to the shared board as a board
// step, whose undo replays the step card by card over whatever the board holds by then.
using BeatBoardCards::keyOf;

DocumentSharedBoard* ScreenplayDocument::sharedBoard() const
{
    return m_scriptStorage->board();
}

QObject* ScreenplayDocument::shared() const
{
    return m_scriptStorage->boardSession();
}

QString ScreenplayDocument::addBeat(const QString& title, const QString& type, std::optional<double> x,
                                    std::optional<double> y)
{
    if (!m_scriptStorage->mayChangeCards())
        return {};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    replaceBeats(BeatBoardCards::added(m_model.beats, id, title, type, x, y));
    return u"string:"_s + id;
}

void ScreenplayDocument::updateBeat(const QString& key, const JSONObject& values)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::updated(m_model.beats, key, values));
}

void ScreenplayDocument::deleteBeat(const QString& key)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::deleted(m_model.beats, key));
}

void ScreenplayDocument::syncSceneBeats(const QList<NativeBeatScene>& scenes)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::withScenes(m_model.beats, scenes));
}

void ScreenplayDocument::beginBeatText(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (const std::optional<JSONValue> card = BeatBoardCards::find(m_model.beats, key))
        board->textEdits().insert(key, {*card, board->hasSync() ? board->heads() : std::any()});
}

void ScreenplayDocument::finishBeatText(const QString& key, const std::pair<QString, QString>& title,
                                        const std::pair<QString, QString>& note)
{
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Cards)) {
        JSONObject values;
        values.insert(u"title"_s, title.second);
        values.insert(u"note"_s, note.second);
        updateBeat(key, values);
        return;
    }
    DocumentSharedBoard* board = sharedBoard();
    std::optional<DocumentSharedBoard::TextEdit> start;
    if (board) {
        if (auto found = board->textEdits().find(key); found != board->textEdits().end()) {
            start = *found;
            board->textEdits().erase(found);
        }
    }
    // QString equality compares code units: a composed letter and its decomposed form differ.
    if (title.first == title.second && note.first == note.second)
        return;
    if (!m_scriptStorage->mayChangeCards())
        return;
    std::optional<JSONValue> card = BeatBoardCards::find(m_model.beats, key);
    const bool inModel = card.has_value();
    if (!card && start)
        card = start->card;
    if (!card || !card->is<JSONObject>())
        return;
    JSONObject before = *card->as<JSONObject>();
    before.insert(u"title"_s, title.first);
    before.insert(u"note"_s, note.first);
    JSONObject after = before;
    after.insert(u"title"_s, title.second);
    after.insert(u"note"_s, note.second);
    if (inModel) {
        JSONArray beats = m_model.beats;
        for (JSONValue& value : beats) {
            if (keyOf(value) == key)
                value = after;
        }
        if (!(beats == m_model.beats))
            publish(apply(ScriptChange::ofCards(std::move(beats), ScriptChange::Origin::Editing)));
    }
    sendBoardStep(JSONArray{before}, JSONArray{after}, start ? start->heads : std::any(), false);
}

void ScreenplayDocument::acknowledgeRestoredCard(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (m_scriptStorage->mayChangeCards())
        board->acknowledgeRestored(key);
    else if (!board->boardSaid())
        board->sayCannotEdit();
}

void ScreenplayDocument::replaceBeats(const JSONArray& beats)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    if (beats == m_model.beats)
        return;
    const JSONArray previous = m_model.beats;
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Cards)) {
        const quint64 stateBefore = m_history.state();
        const ScriptChange change = apply(ScriptChange::ofCards(beats, editOrigin()));
        prepareModelForSave();
        updateChangeCount(ChangeKind::Done);
        m_history.push({}, stateBefore, [this, previous] { replaceBeats(previous); },
                     [this, beats] { replaceBeats(beats); });
        publish(change);
        return;
    }
    publish(apply(ScriptChange::ofCards(beats, editOrigin())));
    sendBoardStep(previous, beats, std::any(), false);
}

void ScreenplayDocument::sendBoardStep(const JSONArray& before, const JSONArray& after, const std::any& at,
                                       bool inUndo)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(before, after);
    if (keys.isEmpty())
        return;
    const JSONArray from = NativeBeatBoardSteps::limited(before, keys);
    const JSONArray to = NativeBeatBoardSteps::limited(after, keys);
    board->send(from, to, at, inUndo);
    // Undo replays the step backwards over the board as it is then; redo replays it forwards.
    m_history.push({}, m_history.state(), [this, from, to] { revertBoardStep(to, from); },
                 [this, from, to] { revertBoardStep(from, to); });
}

void ScreenplayDocument::revertBoardStep(const JSONArray& from, const JSONArray& to)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    const JSONArray beats = NativeBeatBoardSteps::applyingStep(m_model.beats, from, to);
    if (!(beats == m_model.beats))
        publish(apply(ScriptChange::ofCards(beats, editOrigin())));
    DocumentSharedBoard* board = sharedBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(from, to);
    if (keys.isEmpty())
        return;
    board->send(NativeBeatBoardSteps::limited(from, keys), NativeBeatBoardSteps::limited(to, keys), std::any(), true);
}

// Text edited in place that reaches the model only when its edit ends (a beat-board card): the views
// holding such text offer a writer, and every copy the document takes of its model runs them first.
void ScreenplayDocument::setPendingEditWriter(QObject* owner, std::function<void()> write)
{
    removePendingEditWriter(owner);
    if (owner && write)
        m_pendingEditWriters.append({QPointer<QObject>(owner), std::move(write)});
}

void ScreenplayDocument::removePendingEditWriter(QObject* owner)
{
    m_pendingEditWriters.removeIf([owner](const auto& entry) { return !entry.first || entry.first == owner; });
}

void ScreenplayDocument::writePendingEdits()
{
    // A writer publishes the document, and what redraws may offer or withdraw writers: run a copy.
    const auto writers = m_pendingEditWriters;
    for (const auto& [owner, write] : writers) {
        if (owner)
            write();
    }
}

void ScreenplayDocument::pendingEditChanged()
{
    if (!m_scriptStorage->documentKeepsChanges() || m_closed)
        return;
    // Neither copy reads the held text now: the recovery snapshot and the seal write it when they run.
    const QDateTime at = now();
    if (ScreenplayRecoveryRecording* recorder = recovery())
        recorder->documentChanged(at);
    m_scriptStorage->heldEditChanged(at);
}
