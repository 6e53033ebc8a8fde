/*
 * Turns changes of a shared script's cards into steps for the board sync, each paired with an undo
 * step. Whole-list changes and finished text edits both end in send(), which cuts the lists down
 * to the changed cards, sends them and registers the undo and redo actions. Those actions come
 * back through replay(), which applies the step to the model's present cards and sends it again
 * without registering another. beginText() and finishText() belong together: the first stores the
 * card and heads under its key, the second takes them out.
 */
#include "shared_adapters/storage/SharedCardSteps.h"

#include "document/DocumentSharedBoard.h"
#include "document/DocumentSharedWindow.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScriptChange.h"
#include "document/ScriptStorage.h"
#include "model/BeatBoardCards.h"
#include "model/NativeBeatBoardSteps.h"
#include "model/QuirewellDocumentModel.h"

#include <QSet>

using namespace Qt::StringLiterals;

// Without a board the refusal is silent, since there is nothing to show the notice on.
bool SharedCardSteps::mayChange()
{
    DocumentSharedBoard* board = m_window.beatBoard();
    if (board && board->hasSync() && m_window.policy().isEditable())
        return true;
    if (board && !board->boardSaid())
        board->sayCannotEdit();
    return false;
}

void SharedCardSteps::takeLocalChange(const JSONArray& before, const JSONArray& after)
{
    send(before, after, std::any());
}

void SharedCardSteps::beginText(const QString& key)
{
    DocumentSharedBoard* board = m_window.beatBoard();
    if (!board)
        return;
    // A key that is not in the model leaves no entry, and finishText() then works without a
    // starting card or heads.
    if (const std::optional<JSONValue> card = BeatBoardCards::find(m_host.scriptModel().beats, key))
        board->textEdits().insert(key, {*card, board->hasSync() ? board->heads() : std::any()});
}

// In both pairs the first text is the one before the edit and the second the one after it.
void SharedCardSteps::finishText(const QString& key, const std::pair<QString, QString>& title,
                                 const std::pair<QString, QString>& note)
{
    DocumentSharedBoard* board = m_window.beatBoard();
    std::optional<DocumentSharedBoard::TextEdit> start;
    if (board) {
        if (auto found = board->textEdits().find(key); found != board->textEdits().end()) {
            // Copied before the erase, which invalidates the iterator. The entry goes before any
            // of the returns below, so an unchanged or refused edit leaves no old heads behind for
            // the next one.
            start = *found;
            board->textEdits().erase(found);
        }
    }
    // QString equality compares code units: a composed letter and its decomposed form differ.
    if (title.first == title.second && note.first == note.second)
        return;
    if (!mayChange())
        return;
    const JSONArray cards = m_host.scriptModel().beats;
    std::optional<JSONValue> card = BeatBoardCards::find(cards, key);
    const bool inModel = card.has_value();
    // A card removed from the model during the edit is taken as it was at the start; the step is
    // still sent, but the model is not touched.
    if (!card && start)
        card = start->card;
    if (!card || !card->is<JSONObject>())
        return;
    // Both sides are built from the same card, so they differ in title and note alone. If the
    // title went from "A" to "B" while the card's colour changed elsewhere, the step holds the new
    // colour on both sides and does not undo it.
    JSONObject before = *card->as<JSONObject>();
    before.insert(u"title"_s, title.first);
    before.insert(u"note"_s, note.first);
    JSONObject after = before;
    after.insert(u"title"_s, title.second);
    after.insert(u"note"_s, note.second);
    if (inModel) {
        JSONArray beats = cards;
        for (JSONValue& value : beats) {
            if (BeatBoardCards::keyOf(value) == key)
                value = after;
        }
        if (!(beats == cards))
            m_host.showEdit(ScriptChange::ofCards(std::move(beats), ScriptChange::Origin::Editing));
    }
    send(JSONArray{before}, JSONArray{after}, start ? start->heads : std::any());
}

void SharedCardSteps::acknowledgeRestored(const QString& key)
{
    DocumentSharedBoard* board = m_window.beatBoard();
    if (!board)
        return;
    if (mayChange())
        board->acknowledgeRestored(key);
    else if (!board->boardSaid())
        board->sayCannotEdit();
}

void SharedCardSteps::send(const JSONArray& before, const JSONArray& after, const std::any& at)
{
    DocumentSharedBoard* board = m_window.beatBoard();
    if (!board || !board->hasSync())
        return;
    // A change that touches no card returns here, so it leaves no empty step in the undo history.
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(before, after);
    if (keys.isEmpty())
        return;
    const JSONArray from = NativeBeatBoardSteps::limited(before, keys);
    const JSONArray to = NativeBeatBoardSteps::limited(after, keys);
    board->send(from, to, at, false);
    // The history outlives a storage that goes: a step replays only while its storage holds the script.
    std::weak_ptr<SharedCardSteps> steps = weak_from_this();
    // Undo swaps the two lists and redo keeps their order. Both hold only the changed cards, so
    // replaying them leaves the other cards alone.
    m_host.addUndoStep(
        [steps, from, to] {
            if (const std::shared_ptr<SharedCardSteps> held = steps.lock())
                held->replay(to, from);
        },
        [steps, from, to] {
            if (const std::shared_ptr<SharedCardSteps> held = steps.lock())
                held->replay(from, to);
        });
}

void SharedCardSteps::replay(const JSONArray& from, const JSONArray& to)
{
    if (!mayChange())
        return;
    // Worked out from the model's cards of this moment, not from the lists of the time of the
    // change, so later changes to other cards stay.
    const JSONArray beats = NativeBeatBoardSteps::applyingStep(m_host.scriptModel().beats, from, to);
    if (!(beats == m_host.scriptModel().beats))
        m_host.showEdit(ScriptChange::ofCards(beats, m_host.editOrigin()));
    DocumentSharedBoard* board = m_window.beatBoard();
    if (!board || !board->hasSync())
        return;
    const QSet<QString> keys = NativeBeatBoardSteps::changedKeys(from, to);
    if (keys.isEmpty())
        return;
    // Sent even when the model already matched, with no heads given, as the step applies to the
    // present state. The last argument is true for a replay and false for a first send.
    board->send(NativeBeatBoardSteps::limited(from, keys), NativeBeatBoardSteps::limited(to, keys), std::any(), true);
}
