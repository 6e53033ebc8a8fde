// The beat board's card operations. A file script takes each as an undoable edit of the card list; a
// shared script changes its model at once and hands the changed cards to the shared board as a board
// step, whose undo replays the step card by card over whatever the board holds by then.
#include "document/ScreenplayDocument.h"

#include "document/DocumentSharedBoard.h"
#include "model/BeatBoardCards.h"
#include "model/NativeBeatBoardSteps.h"

#include <QSet>
#include <QUndoStack>
#include <QUuid>

using namespace Qt::StringLiterals;

using BeatBoardCards::keyOf;

DocumentSharedBoard* ScreenplayDocument::sharedBoard() const
{
    return m_scriptStorage->board();
}

QObject* ScreenplayDocument::shared() const
{
    return m_scriptStorage->boardSession();
}

// The new card's key comes back as "string:" followed by a fresh lower-case UUID without braces,
// or as an empty string when the cards may not be changed.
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
    // When the cards already agree with the scenes, replaceBeats sees an equal list and adds no
    // undo step.
    replaceBeats(BeatBoardCards::withScenes(m_model.beats, scenes));
}

// Keeps the card as it is when typing starts, with the board's heads if it syncs, so that
// finishBeatText can send the edit against that state. Without a board, or for a key the model
// doesn't hold, nothing is kept.
void ScreenplayDocument::beginBeatText(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (const std::optional<JSONValue> card = BeatBoardCards::find(m_model.beats, key))
        board->textEdits().insert(key, {*card, board->hasSync() ? board->heads() : std::any()});
}

// Each pair holds the text before the edit first and the text after it second.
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
            // The kept start is removed before the returns below, so an edit that changed nothing
            // or is refused leaves no old card and heads behind.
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
    // A card that left the model during typing is taken from the kept start. The step still goes
    // to the board, but the card is not put back into the model here.
    if (!card && start)
        card = start->card;
    if (!card || !card->is<JSONObject>())
        return;
    // Both sides start from the same card, so they differ in title and note alone. If the card's
    // type changed while the title went from "A" to "B", both carry the new type and the step
    // holds just the title.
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

// Card edits that replace the whole list end here, and so do their undo and redo in a file script.
void ScreenplayDocument::replaceBeats(const JSONArray& beats)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    // An equal list stops here, so it makes no undo step, no edited mark and no board step.
    if (beats == m_model.beats)
        return;
    const JSONArray previous = m_model.beats;
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::Cards)) {
        // Read before apply, so the undo entry carries the state from before this edit.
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
    // The model has already changed by now, so the earlier list must be the copy taken above.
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
    // Only changed cards are kept for undo: with one of forty cards edited, a later undo leaves
    // the other thirty-nine alone.
    const JSONArray from = NativeBeatBoardSteps::limited(before, keys);
    const JSONArray to = NativeBeatBoardSteps::limited(after, keys);
    board->send(from, to, at, inUndo);
    // Undo replays the step backwards over the board as it is then; redo replays it forwards.
    m_history.push({}, m_history.state(), [this, from, to] { revertBoardStep(to, from); },
                 [this, from, to] { revertBoardStep(from, to); });
}

// Serves undo and redo, told apart by the order of the arguments. Unlike replaceBeats it pushes
// nothing onto the history.
void ScreenplayDocument::revertBoardStep(const JSONArray& from, const JSONArray& to)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    // The step is laid over the current cards, not over a saved list, so later edits to other
    // cards stay.
    const JSONArray beats = NativeBeatBoardSteps::applyingStep(m_model.beats, from, to);
    if (!(beats == m_model.beats))
        publish(apply(ScriptChange::ofCards(beats, editOrigin())));
    DocumentSharedBoard* board = sharedBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(from, to);
    if (keys.isEmpty())
        return;
    // Sent even when the model needed no change. It names no earlier heads, and the last argument
    // marks it as part of an undo or redo.
    board->send(NativeBeatBoardSteps::limited(from, keys), NativeBeatBoardSteps::limited(to, keys), std::any(), true);
}
