// The field sync and the board sync against a scripted engine: one field edit 0.3 s after the last of a
// burst, local fields first, a refusal for size read back, a Script Assist value this build cannot read
// kept rather than removed; board edits one after another, cards held while their edits wait, new ids.

#include "AdaptersTestSupport.h"

#include "platform/NativeScheduled.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"

#include <gtest/gtest.h>

namespace {

using Kind = NativeSharedEngineError::Kind;

// Says only that fields changed and carries no values. The sync has to read them from the engine,
// which is why the tests set engine->fields before sending this event.
NativeSharedEngineEvent fieldsEvent()
{
    NativeSharedRemoteChange change;
    change.fieldsChanged = true;
    return NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}};
}

class FieldSync : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        document.setInitialModel(script({line(1, u"One"_s)}));
        sync = std::make_unique<NativeSharedFieldSync>(engine, &document, clock);
    }
    // Timers run on the manual clock, so no real time passes. The event loop is then run once, so
    // work queued by a timer that came due is done before the next expectation.
    void advance(double seconds)
    {
        clock->advance(seconds);
        QCoreApplication::processEvents();
    }
    // Starts from the document's present fields and replaces the title alone, so nothing else
    // differs when the sync takes these in.
    NativeDocumentFields remote(const QString& title)
    {
        NativeDocumentFields fields(document.model());
        fields.title = title;
        return fields;
    }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
    // Declared last, so it is destroyed before the document it points to.
    std::unique_ptr<NativeSharedFieldSync> sync;
};

// The last change falls at 0.4 s and the loop ends at 0.5 s. Another 0.15 s makes 0.25 s since
// that change, still too early; 0.1 s more makes 0.35 s, past the 0.3 s wait. Had the wait counted
// from the first change, a call would already be there after the loop.
TEST_F(FieldSync, ABurstOfChangesGoesOutOnce0_3sAfterTheLast)
{
    for (int i = 0; i < 5; ++i) {
        document.titlePage().updateField(u"title"_s, u"Night "_s + QString::number(i));
        sync->localChange();
        advance(0.1);
    }
    EXPECT_TRUE(engine->calls.empty());
    advance(0.15);
    EXPECT_TRUE(engine->calls.empty());
    advance(0.1);
    ASSERT_EQ(engine->calls.size(), 1u);
    // Sending is not enough: the edit counts as unsent until the engine answers that it landed.
    EXPECT_TRUE(sync->unsent());
    engine->answer(landed(1));
    EXPECT_FALSE(sync->unsent());
}

TEST_F(FieldSync, ARemoteChangeSendsLocalFieldsFirstThenReads)
{
    document.titlePage().updateField(u"title"_s, u"Local"_s);
    sync->localChange();
    engine->fields = remote(u"Remote title"_s);
    engine->send(fieldsEvent());
    ASSERT_EQ(engine->calls.size(), 1u); // at once, without the timer
    // The read waits for the answer to the local edit. Reading sooner would put the engine's title
    // over a local one the engine had not yet taken.
    EXPECT_EQ(engine->fieldReads, 0);
    engine->answer(landed(1));
    EXPECT_EQ(engine->fieldReads, 1);
    EXPECT_EQ(document.displayName(), u"Remote title"_s);
    advance(1);
    EXPECT_EQ(engine->calls.size(), 1u); // the cancelled timer sends nothing more
}

TEST_F(FieldSync, AFieldEditTooLargeToSealShowsTheEnginesFieldsAgain)
{
    // Taken before the notes are changed, so this is the state without the refused edit. The size
    // of the text does not cause the refusal here; the scripted answer below does.
    engine->fields = NativeDocumentFields(document.model());
    document.titlePage().updateField(u"notes"_s, QString(64, u'n'));
    sync->localChange();
    advance(0.3);
    ASSERT_EQ(engine->calls.size(), 1u);
    engine->answer(refused(Kind::tooLargeToSeal));
    EXPECT_TRUE(NativeSharedFieldSync::same(NativeDocumentFields(document.model()), *engine->fields))
        << document.model().meta.title.toStdString() << " / " << engine->fields->title.toStdString();
    // After the read back, document and engine agree, so nothing is left to send again.
    EXPECT_FALSE(sync->unsent());
}

// The document can show no settings for this value, and an absent value could pass for a local
// removal. The sync must therefore remember the raw value beside the document and put it into the
// edits it builds.
TEST_F(FieldSync, AnUnreadableScriptAssistIsKeptNotRemoved)
{
    NativeDocumentFields fields = NativeDocumentFields(document.model());
    fields.scriptAssist = JSONValue(JSONObject{{u"enabled"_s, JSONValue(u"perhaps"_s)}}); // not settings here
    engine->fields = fields;
    engine->send(fieldsEvent());
    EXPECT_EQ(document.model().scriptAssist, std::nullopt);
    // The document's nullopt differs from the engine's value, yet this must not count as a local
    // change.
    EXPECT_FALSE(sync->unsent());

    // The next field edit carries the value as the script holds it.
    document.titlePage().updateField(u"title"_s, u"Renamed"_s);
    sync->localChange();
    advance(0.3);
    ASSERT_EQ(engine->calls.size(), 1u);
    const auto& edit = std::get<NativeSharedEdit::Fields>(engine->calls[0]->edit.value);
    EXPECT_EQ(edit.after.scriptAssist, fields.scriptAssist);
    engine->answer(landed(1));
}

// Unlike a refusal for size, notOpen does not give the edit up: the change stays unsent and no
// fields are read back. After stop(), neither a local change, a remote event nor a passing second
// may reach the engine, so the counts stay at one call and no reads.
TEST_F(FieldSync, AFailedSendLeavesTheChangesUnsentAndStoppingEndsIt)
{
    document.titlePage().updateField(u"title"_s, u"Local"_s);
    sync->localChange();
    advance(0.3);
    engine->answer(refused(Kind::notOpen));
    EXPECT_TRUE(sync->unsent());
    sync->stop();
    sync->localChange();
    engine->send(fieldsEvent());
    advance(1);
    EXPECT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->fieldReads, 0);
}

// Builds a card as the document stores it. The id is a string here, so the sync's key for it is
// "string:" plus the id, as in "string:a"; a numeric id gets "number:" instead.
JSONValue card(const QString& id, const QString& title, double order = 0)
{
    return JSONValue(
        JSONObject{{u"id"_s, JSONValue(id)}, {u"title"_s, JSONValue(title)}, {u"order"_s, JSONValue(order)}});
}

// The document starts with card a at index 0 and card b at index 1, and the tests address them by
// these positions. The sync works on the document and the window through pointers, so both are
// declared before it and outlive it.
class BoardSync : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        QuirewellDocumentModel model = script({line(1, u"One"_s)});
        model.beats = {card(u"a"_s, u"Arrival"_s, 1), card(u"b"_s, u"Betrayal"_s, 2)};
        document.setInitialModel(model);
        sync = std::make_unique<NativeSharedBoardSync>(engine, &document, &window, std::nullopt);
        // The sync itself only reports a refusal; the wording and whether it was said live in the
        // window.
        sync->onRefused = [this] { window.sayCannotEdit(); };
    }
    NativeSharedEngineEvent cardsEvent(const QString& key, std::optional<JSONObject> card)
    {
        NativeSharedRemoteChange change;
        change.board = NativeBoardChange{{{key, std::move(card)}}, std::nullopt};
        return NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}};
    }
    // Dereferences without a check, so the index must be in range and the card an object with a
    // string title.
    QString titleOf(qsizetype index) const
    {
        return *document.model().beats[index].as<JSONObject>()->value(u"title"_s).as<QString>();
    }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    NativeSharedBoardWindow window;
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
    std::unique_ptr<NativeSharedBoardSync> sync;
};

// pending counts the waiting edits for each card key, here 2 after both sends. While the count is
// above zero a remote version of that card is held; the first answer brings it to 1 and releases
// the second edit, the second answer brings it to 0 and triggers a single read.
TEST_F(BoardSync, ACardIsHeldWhileItsEditsWaitAndReadOnceThrough)
{
    const JSONArray before{card(u"a"_s, u"Arrival"_s, 1)};
    sync->send(before, {card(u"a"_s, u"Arrival!"_s, 1)}, std::nullopt, false);
    sync->send({card(u"a"_s, u"Arrival!"_s, 1)}, {card(u"a"_s, u"Arrival!!"_s, 1)}, std::nullopt, false);
    ASSERT_EQ(engine->calls.size(), 1u); // strictly one after another
    EXPECT_EQ(sync->pending().value(u"string:a"_s), 2);

    engine->send(cardsEvent(u"string:a"_s, *card(u"a"_s, u"Remote"_s, 1).as<JSONObject>()));
    engine->send(cardsEvent(u"string:b"_s, *card(u"b"_s, u"Betrayal, remote"_s, 2).as<JSONObject>()));
    EXPECT_TRUE(sync->held().contains(u"string:a"_s));
    EXPECT_EQ(titleOf(1), u"Betrayal, remote"_s); // other cards are never held back

    // Differs from the "Remote" title of the held event, so the last title check proves that the
    // card was read afresh and the held version was not simply applied.
    engine->cards.insert(u"string:a"_s, *card(u"a"_s, u"Merged"_s, 1).as<JSONObject>());
    engine->answer(landed(1));
    EXPECT_TRUE(engine->cardReads.isEmpty()); // the second edit still waits
    ASSERT_EQ(engine->calls.size(), 2u);
    engine->answer(landed(2));
    ASSERT_EQ(engine->cardReads.size(), 1);
    EXPECT_TRUE(engine->cardReads[0].contains(u"string:a"_s));
    EXPECT_EQ(titleOf(0), u"Merged"_s);
    EXPECT_TRUE(sync->pending().isEmpty());
}

TEST_F(BoardSync, AnEditThatChangesNoCardQueuesNothing)
{
    sync->send({card(u"a"_s, u"Arrival"_s, 1)}, {card(u"a"_s, u"Arrival"_s, 1)}, std::nullopt, false);
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(sync->pending().isEmpty());
}

// The second edit is queued while the first is under way and still names the card "c". The answer
// maps "string:c" to 41, and the sync has to carry that into the document, the window and the
// queued edit before it goes out; otherwise that edit would name an id the engine has replaced.
TEST_F(BoardSync, ANewIdFromTheEngineReachesTheCardAndLaterEdits)
{
    const JSONValue pasted = card(u"c"_s, u"Chase"_s, 3);
    sync->send({}, {pasted}, std::nullopt, false);
    sync->send({pasted}, {card(u"c"_s, u"Chase!"_s, 3)}, std::nullopt, false);
    // The card is put into the document as well, since send() is only told about the edit; without
    // this there would be no third card to take the new id.
    QuirewellDocumentModel model = document.model();
    model.beats.append(pasted);
    document.storageHost().showSharedModel(model);

    // The engine holds the card under its new id, and the sync reads it back from there.
    JSONObject stored = *pasted.as<JSONObject>();
    // Stored as a number, which makes the key "number:41" and not "string:41".
    stored.insert(u"id"_s, JSONValue(41.0));
    engine->cards.insert(u"number:41"_s, stored);
    NativeSharedEditResult result;
    result.cardIds.insert(u"string:c"_s, JSONValue(41.0));
    engine->answer(result);
    EXPECT_EQ(window.renamedCards.value(u"string:c"_s), u"number:41"_s);
    ASSERT_EQ(engine->cardReads.size(), 1);
    EXPECT_EQ(engine->cardReads[0], (QSet<QString>{u"number:41"_s}));
    ASSERT_EQ(document.model().beats.size(), 3);
    EXPECT_EQ(document.model().beats[2].as<JSONObject>()->value(u"id"_s), JSONValue(41.0));
    ASSERT_EQ(engine->calls.size(), 2u);
    const auto& next = std::get<NativeSharedEdit::Board>(engine->calls[1]->edit.value);
    EXPECT_EQ(*next.after[0].as<JSONObject>()->value(u"id"_s).as<double>(), 41.0);
    engine->answer(landed(2));
}

TEST_F(BoardSync, ARefusedEditReadsTheCardBackAndTellsOnce)
{
    engine->cards.insert(u"string:a"_s, *card(u"a"_s, u"Arrival"_s, 1).as<JSONObject>());
    for (int i = 0; i < 2; ++i) {
        // The writer's version has to be in the document first. Without it the title would be
        // "Arrival" all along and the check after the refusal would prove nothing. Both rounds
        // must read the card back, the second one also when the notice has already been said.
        QuirewellDocumentModel model = document.model();
        model.beats[0] = card(u"a"_s, u"Mine"_s, 1);
        document.storageHost().showSharedModel(model);
        sync->send({card(u"a"_s, u"Arrival"_s, 1)}, {card(u"a"_s, u"Mine"_s, 1)}, std::nullopt, false);
        engine->answer(refused(Kind::closed));
        EXPECT_EQ(titleOf(0), u"Arrival"_s);
    }
    EXPECT_EQ(window.boardNotice(), u"Cards can be changed once you can edit this script."_s);
    EXPECT_TRUE(window.boardSaid());
}

// The mark is news for the window, not part of the card: it ends up in the window's set of keys
// and is stripped from the card the document gets. A later version of the card without the mark
// takes the key out of the set again.
TEST_F(BoardSync, RestoredMarksLeaveTheCardsForTheWindow)
{
    JSONObject marked = *card(u"b"_s, u"Betrayal"_s, 2).as<JSONObject>();
    marked.insert(u"restored"_s, JSONValue(true));
    engine->send(cardsEvent(u"string:b"_s, marked));
    EXPECT_EQ(window.restoredCards(), (QSet<QString>{u"string:b"_s}));
    EXPECT_FALSE(document.model().beats[1].as<JSONObject>()->contains(u"restored"_s));

    engine->send(cardsEvent(u"string:b"_s, *card(u"b"_s, u"Betrayal"_s, 2).as<JSONObject>()));
    EXPECT_TRUE(window.restoredCards().isEmpty());
}

} // namespace
