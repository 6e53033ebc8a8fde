// The card operations of a document: file scripts take them as undoable edits, shared scripts as board
// steps handed to the shared board, refused with one notice while cards cannot change.
#include "support/DocumentTestSupport.h"

#include "document/DocumentSharedBoard.h"
#include "model/NativeBeatIdentifier.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/FakeSharedBoard.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <QUuid>

namespace {

// Returns a copy, so a later edit of the document does not change a card already fetched. Neither
// the index nor the cast is checked here, so a test first makes sure the card is there, and the
// entry has to be a JSON object.
JSONObject cardAt(const ScreenplayDocument& document, qsizetype index)
{
    return *document.model().beats.at(index).as<JSONObject>();
}

// Offers the same cards in two kinds of script: one opened from a file, where an edit shows in the
// model and on the undo stack, and one moved into a fake shared window, where the fake board also
// logs each step.
class DocumentBeatsTest : public DocumentTest {
protected:
    // The file name is fixed, and a path that is already open gives back the open document, so
    // call this once per test. The cards are on disk before the script opens, so they are not
    // edits themselves.
    ScreenplayDocument* fileScript(const JSONArray& beats = {})
    {
        QuirewellDocumentModel model = script({u"INT. HALL - DAY"_s});
        model.beats = beats;
        return open(writeScript(u"Board.qwg"_s, model));
    }
    // Makes an untitled script and moves it into the shared window. Access and board are set
    // before moveIn, so the document meets a window that is ready.
    ScreenplayDocument* sharedScript(const JSONArray& beats = {}, bool editable = true)
    {
        QuirewellDocumentModel model = script({u"INT. HALL - DAY"_s});
        model.beats = beats;
        ScreenplayDocument* document = untitled(model);
        window = std::make_shared<FakeSharedWindow>();
        // The access stays Edit even when editable is false, so a refusal in such a test comes
        // from the editable flag and not from a lower access.
        window->reading.update(NativeSharedAccess::Edit, editable, false);
        window->boardSide = &board;
        SharedScriptStorage::moveIn(*document, window);
        return document;
    }

    // The window holds this by plain address, so a board has to live for as long as a window
    // points to it.
    FakeSharedBoard board;
    // Kept here so a test can change the access or swap the board after the script has moved in.
    std::shared_ptr<FakeSharedWindow> window;
};

// A card with a string id and an empty note, and no status, colour or order. Tests compare whole
// cards with it, so a field added here becomes part of what they expect.
JSONObject card(const QString& id, const QString& title)
{
    return JSONObject{{u"id"_s, id}, {u"title"_s, title}, {u"note"_s, QString()}};
}

} // namespace

// Three cards already sit at 0 to 2, so the first new card lands at index 3 with order 3 and the
// second at index 4.
TEST_F(DocumentBeatsTest, AddBeatWritesTheCardItsStatusAndOrder)
{
    ScreenplayDocument* document = fileScript({card(u"a"_s, u"A"_s), card(u"b"_s, u"B"_s), card(u"c"_s, u"C"_s)});
    const QString key = document->cards().addBeat(u"Title"_s, u"beat"_s, 102.0, 50.0);
    const QString scene = document->cards().addBeat(QString(), u"scene"_s, std::nullopt, std::nullopt);

    ASSERT_EQ(document->model().beats.size(), 5);
    const JSONObject added = cardAt(*document, 3);
    const QString id = *added.value(u"id"_s).as<QString>();
    // The returned key names the type of the id as well as its value, so the text 4 and the number
    // 4 give different keys.
    EXPECT_EQ(key, u"string:"_s + id);
    EXPECT_EQ(id, id.toLower());
    // fromString gives a null id for text it cannot parse, so this checks the form of the id and
    // not just that there is one.
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_EQ(added.value(u"order"_s), JSONValue(3));
    EXPECT_EQ(added.value(u"status"_s), JSONValue(u"idea"_s));
    EXPECT_EQ(added.value(u"color"_s), JSONValue(u"white"_s));
    // The position went in as 102.0 and 50.0 and has to compare equal to whole numbers.
    EXPECT_EQ(added.value(u"x"_s), JSONValue(102));
    EXPECT_EQ(added.value(u"y"_s), JSONValue(50));
    const JSONObject sceneCard = cardAt(*document, 4);
    EXPECT_EQ(u"string:"_s + *sceneCard.value(u"id"_s).as<QString>(), scene);
    // The starting status depends on the type: a beat starts as an idea, a scene as drafted.
    EXPECT_EQ(sceneCard.value(u"status"_s), JSONValue(u"drafted"_s));
    // A position that was not given leaves the keys out altogether; a stored null or zero would
    // fail here.
    EXPECT_FALSE(sceneCard.contains(u"x"_s));
    EXPECT_FALSE(sceneCard.contains(u"y"_s));
}

TEST_F(DocumentBeatsTest, AddUndoRedoAreThreeChangesOnAFileScript)
{
    ScreenplayDocument* document = fileScript();
    // The spy starts after the script is open, so the three signals counted at the end are the
    // add, the undo and the redo.
    QSignalSpy changed(document, &ScreenplayDocument::contentChanged);
    document->cards().addBeat(u"One"_s, u"beat"_s, std::nullopt, std::nullopt);
    EXPECT_TRUE(document->isEdited());
    document->undoStack()->undo();
    EXPECT_TRUE(document->model().beats.isEmpty());
    // Undoing the single edit returns to the saved state, so the edited mark goes as well, and the
    // redo brings it back.
    EXPECT_FALSE(document->isEdited());
    document->undoStack()->redo();
    EXPECT_EQ(document->model().beats.size(), 1);
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(DocumentBeatsTest, UpdateAndDeleteFindCardsByTypedKeyAndStoreARepair)
{
    // Two cards share id 4; the repair gives the second a fresh id and is stored with the edit.
    ScreenplayDocument* document =
        fileScript({JSONObject{{u"id"_s, 4}}, JSONObject{{u"id"_s, 4}}, card(u"s"_s, u"S"_s)});
    // Both of the first two cards answer to number:4 when the call is made. The first one takes
    // the edit and keeps its id.
    document->cards().updateBeat(u"number:4"_s, JSONObject{{u"color"_s, u"blue"_s}, {u"x"_s, 30}});
    EXPECT_EQ(cardAt(*document, 0).value(u"color"_s), JSONValue(u"blue"_s));
    EXPECT_EQ(cardAt(*document, 0).value(u"x"_s), JSONValue(30));
    EXPECT_FALSE(cardAt(*document, 1).contains(u"color"_s));
    // The edit named the first card alone, yet the second has a new id afterwards: the repair went
    // into the model along with it.
    EXPECT_NE(cardAt(*document, 1).value(u"id"_s), JSONValue(4));

    document->cards().deleteBeat(u"string:s"_s);
    EXPECT_EQ(document->model().beats.size(), 2);
    // Counted after the real delete, so the comparison below sees nothing but the delete of an
    // unknown key.
    const int steps = document->undoStack()->count();
    document->cards().deleteBeat(u"string:nobody"_s);
    EXPECT_EQ(document->undoStack()->count(), steps); // nothing to change, nothing to undo
}

TEST_F(DocumentBeatsTest, SceneSyncAddsCardsForUnnamedHeadingsOnce)
{
    // This card is tied to scene 20 by sceneElementId and not by sceneId. The sync has to accept
    // that link too, or scene 20 would get a second card.
    ScreenplayDocument* document = fileScript({JSONObject{{u"id"_s, u"b"_s}, {u"sceneElementId"_s, 20}}});
    // Each scene is its element id, its heading and its word count. Scene 10 has no heading and no
    // card yet.
    const QList<NativeBeatScene> scenes{{10, QString(), 312}, {20, u"EXT. ROOF - NIGHT"_s, 9}};
    document->cards().syncSceneBeats(scenes);
    ASSERT_EQ(document->model().beats.size(), 2);
    const JSONObject added = cardAt(*document, 1);
    EXPECT_EQ(added,
              (JSONObject{{u"id"_s, u"scene-10"_s},
                          {u"title"_s, u"Untitled scene"_s},
                          {u"note"_s, u"312 words"_s},
                          {u"type"_s, u"scene"_s},
                          {u"status"_s, u"drafted"_s},
                          {u"color"_s, u"white"_s},
                          {u"sceneId"_s, 10},
                          {u"order"_s, 1}}));
    const int steps = document->undoStack()->count();
    // The same scenes again: scene 10 now has its card and scene 20 had one before, so there is no
    // new card and no empty undo step.
    document->cards().syncSceneBeats(scenes);
    EXPECT_EQ(document->model().beats.size(), 2);
    EXPECT_EQ(document->undoStack()->count(), steps);
}

TEST_F(DocumentBeatsTest, ASceneCardsNoteCountsWordsInTheirPluralForm)
{
    ScreenplayDocument* document = fileScript({});
    // Zero takes the plural like 2 does, so the singular belongs to exactly 1 and not to
    // everything below 2.
    document->cards().syncSceneBeats({{10, QString(), 0}, {20, QString(), 1}, {30, QString(), 2}});
    ASSERT_EQ(document->model().beats.size(), 3);
    EXPECT_EQ(cardAt(*document, 0).value(u"note"_s), JSONValue(u"0 words"_s));
    EXPECT_EQ(cardAt(*document, 1).value(u"note"_s), JSONValue(u"1 word"_s));
    EXPECT_EQ(cardAt(*document, 2).value(u"note"_s), JSONValue(u"2 words"_s));
}

TEST_F(DocumentBeatsTest, SceneIdsBeyondTheIntegerRangeDoNotStopTheSync)
{
    // 1e300 and -1e300 are far outside a 64-bit integer, and converting such a double to one is
    // undefined in C++. The two cards stand for no scene in the list, so scene 5 still gets its
    // own: 2 + 1 = 3.
    ScreenplayDocument* document = fileScript(
        {JSONObject{{u"id"_s, u"a"_s}, {u"sceneId"_s, 1e300}}, JSONObject{{u"id"_s, u"b"_s}, {u"sceneId"_s, -1e300}}});
    document->cards().syncSceneBeats({{5, u"INT. HALL - DAY"_s, 4}});
    EXPECT_EQ(document->model().beats.size(), 3);
}

TEST_F(DocumentBeatsTest, SharedRefusalShowsTheNoticeOnce)
{
    ScreenplayDocument* document = sharedScript({}, false);
    // A refused add hands back an empty key, which is how a caller can tell that no card was made.
    EXPECT_EQ(document->cards().addBeat(u"One"_s, u"beat"_s, std::nullopt, std::nullopt), QString());
    EXPECT_EQ(board.notice, u"Cards can be changed once you can edit this script."_s);
    document->cards().deleteBeat(u"string:a"_s);
    document->cards().syncSceneBeats({{1, u"INT. HALL"_s, 2}});
    // An add, a delete and a sync were all refused, but the notice was set once, by the first of
    // them.
    EXPECT_EQ(board.noticesSet, 1);
    EXPECT_TRUE(document->model().beats.isEmpty());
    EXPECT_TRUE(board.steps.isEmpty());

    // Without a board sync yet, an editable script refuses too.
    FakeSharedBoard second;
    // This time the window is editable and the board has no sync, so the missing sync alone causes
    // the refusal. The new board has its own count of notices, starting from nothing.
    second.sync = false;
    window->reading.update(NativeSharedAccess::Edit, true, false);
    window->boardSide = &second;
    document->cards().addBeat(u"One"_s, u"beat"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(second.noticesSet, 1);
}

TEST_F(DocumentBeatsTest, SharedEditsGoOutAsStepsOfTheChangedCardsOnly)
{
    ScreenplayDocument* document = sharedScript({card(u"a"_s, u"A"_s), card(u"b"_s, u"B"_s)});
    document->cards().updateBeat(u"string:b"_s, JSONObject{{u"color"_s, u"blue"_s}});
    ASSERT_EQ(board.steps.size(), 1);
    // The step holds card b before and after and says nothing of card a, so sending it cannot
    // overwrite what someone else did to a.
    EXPECT_EQ(board.steps[0].before, (JSONArray{card(u"b"_s, u"B"_s)}));
    JSONObject blue = card(u"b"_s, u"B"_s);
    blue.insert(u"color"_s, u"blue"_s);
    EXPECT_EQ(board.steps[0].after, (JSONArray{blue}));
    // A first-hand edit goes out without the undo flag. It also has no heads, because no text
    // record was opened for it.
    EXPECT_FALSE(board.steps[0].inUndo);
    EXPECT_FALSE(board.steps[0].at.has_value());
    // A shared edit goes to the board and leaves the edited mark alone, unlike the same edit in a
    // file script.
    EXPECT_FALSE(document->isEdited());

    // Undo replays the step backwards over the board as it is now, with the undo flag; redo forwards.
    document->cards().updateBeat(u"string:a"_s, JSONObject{{u"title"_s, u"A2"_s}}); // someone else's card stays
    document->undoStack()->undo();                                                  // the title of a
    document->undoStack()->undo();                                                  // the colour of b
    // The four steps are the colour of b, the title of a, the undo of that title and the undo of
    // the colour, so the last one is at index 3.
    ASSERT_EQ(board.steps.size(), 4);
    EXPECT_TRUE(board.steps[3].inUndo);
    EXPECT_EQ(board.steps[3].before, (JSONArray{blue}));
    EXPECT_EQ(board.steps[3].after, (JSONArray{card(u"b"_s, u"B"_s)}));
    EXPECT_EQ(cardAt(*document, 1), card(u"b"_s, u"B"_s));
    document->undoStack()->redo();
    ASSERT_EQ(board.steps.size(), 5);
    // A redo carries the undo flag too: it marks a step replayed from the undo stack, whichever
    // way it runs.
    EXPECT_TRUE(board.steps[4].inUndo);
    EXPECT_EQ(board.steps[4].after, (JSONArray{blue}));
    EXPECT_EQ(cardAt(*document, 1), blue);
}

TEST_F(DocumentBeatsTest, SharedTitleEditUndoesAsAStepWithTheUndoFlag)
{
    ScreenplayDocument* document = sharedScript({card(u"a"_s, u"Old"_s)});
    // Opening a text edit puts a record on the board under the card's key, and the finish below
    // looks it up by the same key.
    document->cards().beginBeatText(u"string:a"_s);
    ASSERT_TRUE(board.edits.contains(u"string:a"_s));
    // The fake board gives 7 as the heads of the record. The value itself does not matter, only
    // that the same one comes back in the step.
    EXPECT_EQ(std::any_cast<int>(board.edits.value(u"string:a"_s).heads), 7);
    // The two pairs are the title and the note, each as the text before and after. The note is the
    // same in both, so the title makes the step.
    document->cards().finishBeatText(u"string:a"_s, {u"Old"_s, u"New"_s}, {QString(), QString()});
    EXPECT_TRUE(board.edits.isEmpty());
    ASSERT_EQ(board.steps.size(), 1);
    // The step starts from the heads noted when typing began. any_cast throws when there is no
    // value, so a step without heads fails the test here.
    EXPECT_EQ(std::any_cast<int>(board.steps[0].at), 7);
    EXPECT_EQ(cardAt(*document, 0).value(u"title"_s), JSONValue(u"New"_s));

    document->undoStack()->undo();
    ASSERT_EQ(board.steps.size(), 2);
    EXPECT_TRUE(board.steps[1].inUndo);
    // The undo sends the old title as a step of its own, rather than taking back the step already
    // sent.
    EXPECT_EQ(board.steps[1].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"Old"_s));
    document->undoStack()->redo();
    ASSERT_EQ(board.steps.size(), 3);
    EXPECT_TRUE(board.steps[2].inUndo);
    EXPECT_EQ(board.steps[2].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"New"_s));
}

TEST_F(DocumentBeatsTest, UnchangedSharedTextOnlyClosesTheRecord)
{
    // The first finish has equal texts on both sides, so it removes the record and sends nothing.
    ScreenplayDocument* document = sharedScript({card(u"a"_s, u"Same"_s)});
    document->cards().beginBeatText(u"string:a"_s);
    // A composed letter and its decomposed form are different texts.
    document->cards().finishBeatText(u"string:a"_s, {u"Same"_s, u"Same"_s}, {u"caf\u00e9"_s, u"caf\u00e9"_s});
    EXPECT_TRUE(board.edits.isEmpty());
    EXPECT_TRUE(board.steps.isEmpty());
    // One text has the single character U+00E9, the other an e followed by the accent U+0301. They
    // look alike, but QString compares code units, so the note counts as changed and a step goes
    // out.
    document->cards().finishBeatText(u"string:a"_s, {u"Same"_s, u"Same"_s}, {u"caf\u00e9"_s, u"cafe\u0301"_s});
    ASSERT_EQ(board.steps.size(), 1);
    EXPECT_FALSE(board.steps[0].at.has_value()); // no record: no heads
}

TEST_F(DocumentBeatsTest, FinishOnACardDeletedMeanwhileSendsFromTheRecord)
{
    ScreenplayDocument* document = sharedScript({card(u"a"_s, u"Old"_s)});
    document->cards().beginBeatText(u"string:a"_s);
    // Puts in a model without the card while its text is still open, as when another writer's
    // delete arrives. The record on the board outlives the card in the model.
    document->storageHost().showSharedModel([&] {
        QuirewellDocumentModel model = document->model();
        model.beats.clear();
        return model;
    }());
    document->cards().finishBeatText(u"string:a"_s, {u"Old"_s, u"Typed"_s}, {QString(), QString()});
    EXPECT_TRUE(document->model().beats.isEmpty()); // the model does not take the card back itself
    ASSERT_EQ(board.steps.size(), 1);
    // The card is gone from the model, so the step is built from the record, with the typed title
    // put into it.
    EXPECT_EQ(board.steps[0].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"Typed"_s));
}

TEST_F(DocumentBeatsTest, AcknowledgingARestoredCard)
{
    ScreenplayDocument* document = sharedScript({card(u"a"_s, u"A"_s)});
    document->cards().acknowledgeRestoredCard(u"string:a"_s);
    EXPECT_EQ(board.acknowledged, QStringList{u"string:a"_s});
    // Access drops to reading, so the next two calls are refused. The list stays at the one key
    // from before, and the two refusals share one notice.
    window->reading.update(NativeSharedAccess::Read, false, false);
    document->cards().acknowledgeRestoredCard(u"string:a"_s);
    document->cards().acknowledgeRestoredCard(u"string:a"_s);
    EXPECT_EQ(board.acknowledged.size(), 1);
    EXPECT_EQ(board.noticesSet, 1);
}
