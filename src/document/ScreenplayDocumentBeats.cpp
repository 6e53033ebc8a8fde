// The beat board's card operations. A file script takes each as an undoable edit of the card list; a
// shared script changes its model at once and hands the changed cards to the shared board as a board
// step, whose undo replays the step card by card over whatever the board holds by then.
#include "document/ScreenplayDocument.h"

#include "document/DocumentSharedBoard.h"
#include "model/NativeBeatBoardSteps.h"
#include "model/NativeBeatIdentifier.h"
#include "platform/PluralText.h"

#include <QSet>
#include <QUndoStack>
#include <QUuid>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> keyOf(const JSONValue& value)
{
    const JSONObject* card = value.as<JSONObject>();
    return card ? NativeBeatIdentifier::key(*card) : std::nullopt;
}

// A scene id named by a card: "sceneId" when it is a number, else "sceneElementId". Numbers that are not
// finite name no scene; those beyond the 64-bit range are clamped rather than converted out of range.
std::optional<qint64> sceneIdOf(const JSONObject& card)
{
    const auto number = [&card]() -> const double* {
        const auto scene = card.constFind(u"sceneId"_s);
        if (scene != card.cend() && scene->is<double>())
            return scene->as<double>();
        const auto element = card.constFind(u"sceneElementId"_s);
        return element != card.cend() ? element->as<double>() : nullptr;
    }();
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double whole = std::trunc(*number);
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

} // namespace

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
    JSONArray cards = NativeBeatIdentifier::repair(m_model.beats);
    JSONObject card{
        {u"id"_s, id},
        {u"title"_s, title},
        {u"note"_s, QString()},
        {u"type"_s, type},
        {u"status"_s, type == u"scene"_s ? u"drafted"_s : u"idea"_s},
        {u"color"_s, u"white"_s},
        {u"order"_s, double(cards.size())},
    };
    if (x)
        card.insert(u"x"_s, *x);
    if (y)
        card.insert(u"y"_s, *y);
    cards.append(card);
    replaceBeats(cards);
    return u"string:"_s + id;
}

void ScreenplayDocument::updateBeat(const QString& key, const JSONObject& values)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    JSONArray cards = NativeBeatIdentifier::repair(m_model.beats);
    for (JSONValue& value : cards) {
        if (keyOf(value) != key)
            continue;
        JSONObject* card = value.as<JSONObject>();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            card->insert(it.key(), it.value());
    }
    replaceBeats(cards);
}

void ScreenplayDocument::deleteBeat(const QString& key)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    JSONArray cards = NativeBeatIdentifier::repair(m_model.beats);
    cards.removeIf([&key](const JSONValue& value) { return keyOf(value) == key; });
    replaceBeats(cards);
}

void ScreenplayDocument::syncSceneBeats(const QList<NativeBeatScene>& scenes)
{
    if (!m_scriptStorage->mayChangeCards())
        return;
    JSONArray cards = NativeBeatIdentifier::repair(m_model.beats);
    QSet<qint64> named;
    for (const JSONValue& value : cards) {
        if (const JSONObject* card = value.as<JSONObject>()) {
            if (const std::optional<qint64> scene = sceneIdOf(*card))
                named.insert(*scene);
        }
    }
    for (const NativeBeatScene& scene : scenes) {
        if (named.contains(scene.id))
            continue;
        named.insert(scene.id);
        cards.append(JSONObject{
            {u"id"_s, QString(u"scene-"_s + QString::number(scene.id))},
            {u"title"_s, scene.heading.isEmpty() ? u"Untitled scene"_s : scene.heading},
            {u"note"_s, PluralText::count("%n word(s)", scene.words)},
            {u"type"_s, u"scene"_s},
            {u"status"_s, u"drafted"_s},
            {u"color"_s, u"white"_s},
            {u"sceneId"_s, double(scene.id)},
            {u"order"_s, double(cards.size())},
        });
    }
    replaceBeats(cards);
}

void ScreenplayDocument::beginBeatText(const QString& key)
{
    DocumentSharedBoard* board = sharedBoard();
    if (!board)
        return;
    const JSONArray cards = NativeBeatIdentifier::repair(m_model.beats);
    for (const JSONValue& value : cards) {
        if (keyOf(value) == key) {
            board->textEdits().insert(key, {value, board->hasSync() ? board->heads() : std::any()});
            return;
        }
    }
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
    std::optional<JSONValue> card;
    bool inModel = false;
    for (const JSONValue& value : NativeBeatIdentifier::repair(m_model.beats)) {
        if (keyOf(value) == key) {
            card = value;
            inModel = true;
            break;
        }
    }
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
