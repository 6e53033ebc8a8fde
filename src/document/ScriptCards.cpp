// The card operations reach into their document for what only the document may do (a friend): apply and
// publish a change, stamp and count it, register its undo step, and ask the storage where it lives.
#include "document/ScriptCards.h"

#include "document/DocumentSharedBoard.h"
#include "document/ScreenplayDocument.h"
#include "document/ScriptChange.h"
#include "document/ScriptStorage.h"
#include "model/NativeBeatBoardSteps.h"

#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;
using BeatBoardCards::keyOf;

DocumentSharedBoard* ScriptCards::sharedBoard() const
{
    return m_document.m_scriptStorage->board();
}

QObject* ScriptCards::sharedSession() const
{
    return m_document.m_scriptStorage->boardSession();
}

QString ScriptCards::addBeat(const QString& title, const QString& type, std::optional<double> x,
                             std::optional<double> y)
{
    if (!m_document.m_scriptStorage->mayChangeCards())
        return {};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    replaceBeats(BeatBoardCards::added(m_document.model().beats, id, title, type, x, y));
    return u"string:"_s + id;
}

void ScriptCards::updateBeat(const QString& key, const JSONObject& values)
{
    if (!m_document.m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::updated(m_document.model().beats, key, values));
}

void ScriptCards::deleteBeat(const QString& key)
{
    if (!m_document.m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::deleted(m_document.model().beats, key));
}

void ScriptCards::syncSceneBeats(const QList<NativeBeatScene>& scenes)
{
    if (!m_document.m_scriptStorage->mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::withScenes(m_document.model().beats, scenes));
}

void ScriptCards::beginBeatText(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (const std::optional<JSONValue> card = BeatBoardCards::find(m_document.model().beats, key))
        board->textEdits().insert(key, {*card, board->hasSync() ? board->heads() : std::any()});
}

void ScriptCards::finishBeatText(const QString& key, const std::pair<QString, QString>& title,
                                 const std::pair<QString, QString>& note)
{
    ScriptStorage& storage = *m_document.m_scriptStorage;
    if (storage.documentKeepsUndo(ScriptChange::Part::Cards)) {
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
    if (!storage.mayChangeCards())
        return;
    const JSONArray& cards = m_document.model().beats;
    std::optional<JSONValue> card = BeatBoardCards::find(cards, key);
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
        JSONArray beats = cards;
        for (JSONValue& value : beats) {
            if (keyOf(value) == key)
                value = after;
        }
        if (!(beats == cards))
            m_document.publish(m_document.apply(ScriptChange::ofCards(std::move(beats), ScriptChange::Origin::Editing)));
    }
    sendBoardStep(JSONArray{before}, JSONArray{after}, start ? start->heads : std::any(), false);
}

void ScriptCards::acknowledgeRestoredCard(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (m_document.m_scriptStorage->mayChangeCards())
        board->acknowledgeRestored(key);
    else if (!board->boardSaid())
        board->sayCannotEdit();
}

void ScriptCards::replaceBeats(const JSONArray& beats)
{
    ScriptStorage& storage = *m_document.m_scriptStorage;
    if (!storage.mayChangeCards())
        return;
    if (beats == m_document.model().beats)
        return;
    const JSONArray previous = m_document.model().beats;
    if (storage.documentKeepsUndo(ScriptChange::Part::Cards)) {
        ScriptEditHistory& history = m_document.m_history;
        const quint64 stateBefore = history.state();
        const ScriptChange change = m_document.apply(ScriptChange::ofCards(beats, m_document.editOrigin()));
        m_document.prepareModelForSave();
        m_document.updateChangeCount(ScreenplayDocument::ChangeKind::Done);
        history.push({}, stateBefore, [this, previous] { replaceBeats(previous); },
                     [this, beats] { replaceBeats(beats); });
        m_document.publish(change);
        return;
    }
    m_document.publish(m_document.apply(ScriptChange::ofCards(beats, m_document.editOrigin())));
    sendBoardStep(previous, beats, std::any(), false);
}

void ScriptCards::sendBoardStep(const JSONArray& before, const JSONArray& after, const std::any& at, bool inUndo)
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
    ScriptEditHistory& history = m_document.m_history;
    history.push({}, history.state(), [this, from, to] { revertBoardStep(to, from); },
                 [this, from, to] { revertBoardStep(from, to); });
}

void ScriptCards::revertBoardStep(const JSONArray& from, const JSONArray& to)
{
    if (!m_document.m_scriptStorage->mayChangeCards())
        return;
    const JSONArray beats = NativeBeatBoardSteps::applyingStep(m_document.model().beats, from, to);
    if (!(beats == m_document.model().beats))
        m_document.publish(m_document.apply(ScriptChange::ofCards(beats, m_document.editOrigin())));
    DocumentSharedBoard* board = sharedBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(from, to);
    if (keys.isEmpty())
        return;
    board->send(NativeBeatBoardSteps::limited(from, keys), NativeBeatBoardSteps::limited(to, keys), std::any(), true);
}
