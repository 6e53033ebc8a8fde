// The card operations change the content through their document (ScriptPartHost): an edit with its undo step,
// or on a shared script a change told at once and a board step in the history; the storage says what may change.
#include "document/ScriptCards.h"

#include "document/DocumentSharedBoard.h"
#include "document/ScriptChange.h"
#include "document/ScriptPartHost.h"
#include "document/ScriptStorage.h"
#include "model/NativeBeatBoardSteps.h"
#include "model/QuirewellDocumentModel.h"

#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;
using BeatBoardCards::keyOf;

DocumentSharedBoard* ScriptCards::sharedBoard() const
{
    return m_host.scriptStorage().board();
}

QObject* ScriptCards::sharedSession() const
{
    return m_host.scriptStorage().boardSession();
}

QString ScriptCards::addBeat(const QString& title, const QString& type, std::optional<double> x,
                             std::optional<double> y)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return {};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    replaceBeats(BeatBoardCards::added(m_host.scriptModel().beats, id, title, type, x, y));
    return u"string:"_s + id;
}

void ScriptCards::updateBeat(const QString& key, const JSONObject& values)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::updated(m_host.scriptModel().beats, key, values));
}

void ScriptCards::deleteBeat(const QString& key)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::deleted(m_host.scriptModel().beats, key));
}

void ScriptCards::syncSceneBeats(const QList<NativeBeatScene>& scenes)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::withScenes(m_host.scriptModel().beats, scenes));
}

void ScriptCards::beginBeatText(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (const std::optional<JSONValue> card = BeatBoardCards::find(m_host.scriptModel().beats, key))
        board->textEdits().insert(key, {*card, board->hasSync() ? board->heads() : std::any()});
}

void ScriptCards::finishBeatText(const QString& key, const std::pair<QString, QString>& title,
                                 const std::pair<QString, QString>& note)
{
    ScriptStorage& storage = m_host.scriptStorage();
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
    const JSONArray& cards = m_host.scriptModel().beats;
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
            m_host.showEdit(ScriptChange::ofCards(std::move(beats), ScriptChange::Origin::Editing));
    }
    sendBoardStep(JSONArray{before}, JSONArray{after}, start ? start->heads : std::any(), false);
}

void ScriptCards::acknowledgeRestoredCard(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    if (m_host.scriptStorage().mayChangeCards())
        board->acknowledgeRestored(key);
    else if (!board->boardSaid())
        board->sayCannotEdit();
}

void ScriptCards::replaceBeats(const JSONArray& beats)
{
    ScriptStorage& storage = m_host.scriptStorage();
    if (!storage.mayChangeCards())
        return;
    if (beats == m_host.scriptModel().beats)
        return;
    const JSONArray previous = m_host.scriptModel().beats;
    if (storage.documentKeepsUndo(ScriptChange::Part::Cards)) {
        m_host.editField(ScriptChange::ofCards(beats, m_host.editOrigin()), [this, previous] { replaceBeats(previous); },
                         [this, beats] { replaceBeats(beats); });
        return;
    }
    m_host.showEdit(ScriptChange::ofCards(beats, m_host.editOrigin()));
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
    m_host.addUndoStep([this, from, to] { revertBoardStep(to, from); }, [this, from, to] { revertBoardStep(from, to); });
}

void ScriptCards::revertBoardStep(const JSONArray& from, const JSONArray& to)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    const JSONArray beats = NativeBeatBoardSteps::applyingStep(m_host.scriptModel().beats, from, to);
    if (!(beats == m_host.scriptModel().beats))
        m_host.showEdit(ScriptChange::ofCards(beats, m_host.editOrigin()));
    DocumentSharedBoard* board = sharedBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(from, to);
    if (keys.isEmpty())
        return;
    board->send(NativeBeatBoardSteps::limited(from, keys), NativeBeatBoardSteps::limited(to, keys), std::any(), true);
}
