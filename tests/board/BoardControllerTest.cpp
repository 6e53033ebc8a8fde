// The board without its widgets: creating, editing, committing, deleting, dragging, the state table and
// the presence the writer sends.
#include "BoardTestSupport.h"

#include "board/NativeBeatBoardController.h"
#include "support/DocumentChangeCases.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

JSONObject beat(const QString& id, const QString& title, double x = 100, double y = 100)
{
    return object({{u"id"_s, id}, {u"title"_s, title}, {u"note"_s, u"n"_s}, {u"x"_s, x}, {u"y"_s, y}});
}

// The board is built from doc.document, so doc is declared first: members are constructed in this
// order and destroyed in reverse, and the controller goes before the document it works on.
class BoardControllerTest : public ::testing::Test {
protected:
    BoardDocument doc{{beat(u"a"_s, u"A"_s), beat(u"b"_s, u"B"_s, 400, 100)}};
    NativeBeatBoardController board{doc.document};

    // A created card is appended, so the last one is the newest. Call this only while there are
    // cards: neither back() nor the dereference checks for an empty list.
    const JSONObject& newest() const { return *doc.document.model().beats.back().as<JSONObject>(); }
};

} // namespace

TEST_F(BoardControllerTest, CreatingSnapsTheCanvasPointAndOpensTheCard)
{
    struct Case {
        double zoom;
        QPointF at;
        double x, y;
    };
    // The canvas point is divided by the scale, rounded to an even number and kept at 12 or more.
    // At 200 %, 101 is 50.5 and becomes 50; at 100 %, 101 lies halfway between 100 and 102 and
    // goes up; 3 would give 4 and is raised to 12.
    const Case cases[] = {
        {100, {101, 49}, 102, 50}, {200, {101, 49}, 50, 24}, {100, {3, 3}, 12, 12}, {50, {101, 49}, 202, 98}};
    for (const Case& c : cases) {
        // The zoom has to be set first, because createBeat converts the point with the zoom in
        // force.
        board.setZoom(c.zoom);
        board.createBeat(c.at);
        EXPECT_EQ(newest().value(u"x"_s), JSONValue(c.x)) << c.zoom;
        EXPECT_EQ(newest().value(u"y"_s), JSONValue(c.y)) << c.zoom;
        EXPECT_EQ(newest().value(u"type"_s), JSONValue(u"beat"_s));
        const QString key = u"string:"_s + *newest().value(u"id"_s).as<QString>();
        EXPECT_EQ(board.selectedBeatID(), key);
        EXPECT_EQ(board.editingBeatID(), key);
        EXPECT_EQ(board.draftTitle(), QString());
        EXPECT_FALSE(board.focusedField().has_value()); // the focus follows on the next turn
        // One run of the event loop lets the deferred focus arrive. Code that reads focusedField()
        // straight after createBeat finds it empty.
        QCoreApplication::processEvents();
        EXPECT_EQ(board.focusedField(),
                  (NativeBeatBoardController::EditField{NativeBeatBoardController::EditField::Part::title, key}));
    }
}

TEST_F(BoardControllerTest, NewBeatTakesHalfTheViewportAsACanvasPoint)
{
    // A viewport of 1000 × 600 gives canvas point (500, 300); at 200 % that is board point (250, 150).
    board.setZoom(200);
    board.newBeatInView(QSizeF(1000, 600));
    EXPECT_EQ(newest().value(u"x"_s), JSONValue(250));
    EXPECT_EQ(newest().value(u"y"_s), JSONValue(150));
}

TEST_F(BoardControllerTest, CommitTrimsOnFilesOnlyAndWritesBothFields)
{
    board.beginEditing(u"string:a"_s);
    board.setDraftTitle(u"  Word  "_s);
    board.setDraftNote(u"\n note \n"_s);
    // exitCommand commits the draft and also clears the selection, whereas finishEditing closes
    // the card and leaves it selected.
    board.exitCommand();
    EXPECT_EQ(doc.card(u"a"_s)->value(u"title"_s), JSONValue(u"Word"_s));
    EXPECT_EQ(doc.card(u"a"_s)->value(u"note"_s), JSONValue(u"note"_s));
    EXPECT_FALSE(board.selectedBeatID().has_value());

    // Unchanged, both fields are still written: a card without a note gains one.
    BoardDocument bare{{object({{u"id"_s, u"c"_s}, {u"title"_s, u"C"_s}})}};
    NativeBeatBoardController other(bare.document);
    other.beginEditing(u"string:c"_s);
    other.finishEditing();
    // The absent note is stored as an empty text, so finishing an edit can change a card even when
    // nothing was typed.
    EXPECT_EQ(bare.card(u"c"_s)->value(u"note"_s), JSONValue(QString()));

    BoardDocument shared{{beat(u"s"_s, u"S"_s)}};
    shared.share();
    NativeBeatBoardController sharedBoard(shared.document);
    sharedBoard.beginEditing(u"string:s"_s);
    // Starting the edit opens a text edit for this key on the shared side, and finishing has to
    // close it again; the check for empty edits at the end covers that pair.
    EXPECT_TRUE(shared.board.edits.contains(u"string:s"_s));
    sharedBoard.setDraftTitle(u"  S  "_s);
    sharedBoard.finishEditing();
    ASSERT_EQ(shared.board.steps.size(), 1);
    // On a shared script the spaces at both ends reach the step as typed, while the same kind of
    // title on a file script was cut to "Word" above.
    EXPECT_EQ(shared.board.steps[0].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"  S  "_s));
    EXPECT_TRUE(shared.board.edits.isEmpty());
}

// What the document runs before it copies its model: the card's text as it stands, the edit left open.
TEST_F(BoardControllerTest, TheDocumentsPendingEditsWriteTheCardAndLeaveItOpen)
{
    board.beginEditing(u"string:a"_s);
    board.setDraftTitle(u"  Chase  "_s);
    board.setDraftNote(u"They run"_s);
    // writeAll puts the draft into the model without ending the edit. The model gets the trimmed
    // "Chase" while the draft keeps its spaces, so the text in the field does not change while the
    // writer is typing.
    doc.document.heldEdits().writeAll();
    EXPECT_EQ(doc.card(u"a"_s)->value(u"title"_s), JSONValue(u"Chase"_s));
    EXPECT_EQ(doc.card(u"a"_s)->value(u"note"_s), JSONValue(u"They run"_s));
    EXPECT_EQ(board.editingBeatID(), u"string:a"_s);
    EXPECT_EQ(board.draftTitle(), u"  Chase  "_s) << "the field keeps what was typed";
    board.setDraftNote(u"They run on"_s);
    board.exitCommand();
    EXPECT_EQ(doc.card(u"a"_s)->value(u"note"_s), JSONValue(u"They run on"_s));
    doc.document.heldEdits().writeAll(); // nothing open: nothing written
    EXPECT_EQ(doc.card(u"a"_s)->value(u"note"_s), JSONValue(u"They run on"_s));

    // A shared card: the text edit closes with what stands and opens again from there, so the end of the
    // edit sends only what came after.
    BoardDocument shared{{beat(u"s"_s, u"S"_s)}};
    shared.share();
    NativeBeatBoardController sharedBoard(shared.document);
    sharedBoard.beginEditing(u"string:s"_s);
    sharedBoard.setDraftTitle(u"S one"_s);
    shared.document.heldEdits().writeAll();
    ASSERT_EQ(shared.board.steps.size(), 1);
    EXPECT_EQ(shared.board.steps[0].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"S one"_s));
    EXPECT_TRUE(shared.board.edits.contains(u"string:s"_s)) << "the text edit is open again";
    EXPECT_EQ(sharedBoard.editingBeatID(), u"string:s"_s);
    sharedBoard.setDraftTitle(u"S one two"_s);
    sharedBoard.finishEditing();
    ASSERT_EQ(shared.board.steps.size(), 2);
    // The second step starts from "S one" and not from "S": writeAll moved the base of the edit,
    // so what it already sent is not sent again.
    EXPECT_EQ(shared.board.steps[1].before.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"S one"_s));
    EXPECT_EQ(shared.board.steps[1].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"S one two"_s));

    // A shared card the board may not change now keeps its text for the end of the edit.
    BoardDocument waiting{{beat(u"w"_s, u"W"_s)}};
    waiting.share();
    NativeBeatBoardController waitingBoard(waiting.document);
    waitingBoard.beginEditing(u"string:w"_s);
    waitingBoard.setDraftTitle(u"W later"_s);
    // With sync off the card may not be changed. writeAll must then neither record a step nor lose
    // the draft, which finishEditing sends once sync is on again.
    waiting.board.sync = false;
    waiting.document.heldEdits().writeAll();
    EXPECT_TRUE(waiting.board.steps.isEmpty());
    waiting.board.sync = true;
    waitingBoard.finishEditing();
    ASSERT_EQ(waiting.board.steps.size(), 1);
    EXPECT_EQ(waiting.board.steps[0].after.at(0).as<JSONObject>()->value(u"title"_s), JSONValue(u"W later"_s));
}

TEST_F(BoardControllerTest, DeletingFromTheMenu)
{
    board.beginEditing(u"string:a"_s);
    board.setDraftTitle(u"Dropped"_s);
    board.clickCard(u"string:b"_s); // commits a, selects b
    EXPECT_EQ(doc.card(u"a"_s)->value(u"title"_s), JSONValue(u"Dropped"_s));

    board.beginEditing(u"string:a"_s);
    board.setDraftTitle(u"Never written"_s);
    board.deleteFromMenu(u"string:b"_s); // another card: the edit stays open
    EXPECT_EQ(board.editingBeatID(), u"string:a"_s);
    // Deleting b clears the selection even though a, which was selected when its edit began, is
    // still open. So a card can be in editing without being selected.
    EXPECT_FALSE(board.selectedBeatID().has_value());
    EXPECT_EQ(doc.card(u"b"_s), nullptr);

    board.deleteFromMenu(u"string:a"_s); // the edited card: its draft is dropped
    EXPECT_FALSE(board.editingBeatID().has_value());
    EXPECT_TRUE(doc.document.model().beats.isEmpty());
}

// Each row brings a controller into a state with setUp, runs one action and compares both
// selection and editing. Clicking or dragging another card closes the open one and selects the
// other; a double-click opens the other as well.
TEST_F(BoardControllerTest, StateTable)
{
    using Step = std::function<void(NativeBeatBoardController&)>;
    struct Case {
        const char* name;
        Step setUp;
        Step act;
        std::optional<QString> selected;
        std::optional<QString> editing;
    };
    const QString a = u"string:a"_s, b = u"string:b"_s;
    const Step idle = [](NativeBeatBoardController&) {};
    const Step selectA = [a](NativeBeatBoardController& c) { c.clickCard(a); };
    const Step editA = [a](NativeBeatBoardController& c) { c.beginEditing(a); };
    const Case cases[] = {
        {"idle, click a card", idle, selectA, a, std::nullopt},
        {"selected, drag another", selectA, [b](auto& c) { c.dragBegan(b); }, b, std::nullopt},
        {"editing, click the same card", editA, selectA, a, a},
        {"editing, click another", editA, [b](auto& c) { c.clickCard(b); }, b, std::nullopt},
        {"editing, drag another", editA, [b](auto& c) { c.dragBegan(b); }, b, std::nullopt},
        {"editing, double-click another", editA, [b](auto& c) { c.doubleClickCard(b); }, b, b},
        {"editing, commit hook", editA,
         [](auto& c) {
             // appear() comes first so that the document has a commit hook. commitBoardDraft()
             // returns the hook and the second pair of parentheses runs it; after disappear()
             // there is none to fetch.
             c.appear();
             c.document().cards().commitBoardDraft()();
         },
         a, std::nullopt},
        {"editing, sync scenes", editA, [](auto& c) { c.syncScenes(); }, a, std::nullopt},
        {"editing, click the canvas", editA, [](auto& c) { c.clickCanvas(); }, std::nullopt, std::nullopt},
        {"editing, Escape", editA, [](auto& c) { c.exitCommand(); }, std::nullopt, std::nullopt},
        {"editing, delete command does nothing", editA, [](auto& c) { c.deleteCommand(); }, a, a},
        {"selected, delete command", selectA, [](auto& c) { c.deleteCommand(); }, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // One row deletes a card and others commit drafts, so each row gets its own document and
        // no row depends on those before it.
        BoardDocument fresh{{beat(u"a"_s, u"A"_s), beat(u"b"_s, u"B"_s, 400, 100)}};
        NativeBeatBoardController controller(fresh.document);
        c.setUp(controller);
        c.act(controller);
        EXPECT_EQ(controller.selectedBeatID(), c.selected) << c.name;
        EXPECT_EQ(controller.editingBeatID(), c.editing) << c.name;
    }
}

TEST_F(BoardControllerTest, DeleteCommandWhileEditingDeletesNothing)
{
    board.clickCard(u"string:a"_s);
    board.beginEditing(u"string:a"_s);
    board.deleteCommand();
    EXPECT_EQ(doc.document.model().beats.size(), 2);
    board.finishEditing();
    // The same command works now because finishEditing left the card selected. The two counts, 2
    // and then 1, show that the open edit alone held the deletion back.
    board.deleteCommand();
    EXPECT_EQ(doc.document.model().beats.size(), 1);
}

TEST_F(BoardControllerTest, DragWritesOnceAtTheDrop)
{
    board.dragBegan(u"string:a"_s);
    board.dragMoved(u"string:a"_s, {120, 130});
    // A move during the drag leaves the model alone: x is still 100 after the move to 120. The
    // drop writes x and y together as one undo entry, so a single undo covers the whole drag.
    EXPECT_EQ(doc.card(u"a"_s)->value(u"x"_s), JSONValue(100));
    board.dragEnded(u"string:a"_s, {140, 150});
    EXPECT_EQ(doc.card(u"a"_s)->value(u"x"_s), JSONValue(140));
    EXPECT_EQ(doc.card(u"a"_s)->value(u"y"_s), JSONValue(150));
    EXPECT_EQ(doc.document.undoStack()->count(), 1);
    board.recolor(u"string:a"_s, BeatCardColor::Purple);
    EXPECT_EQ(doc.card(u"a"_s)->value(u"color"_s), JSONValue(u"purple"_s));
}

TEST_F(BoardControllerTest, RecolouringWritesEachColoursStoredText)
{
    // beat() stores no colour, and such a card reads as white. White comes last, after purple, so
    // its row shows that the text "white" is really written and not left out as the default.
    const std::pair<BeatCardColor, QString> cases[] = {
        {BeatCardColor::Yellow, u"yellow"_s}, {BeatCardColor::Green, u"green"_s}, {BeatCardColor::Blue, u"blue"_s},
        {BeatCardColor::Purple, u"purple"_s}, {BeatCardColor::White, u"white"_s},
    };
    for (const auto& [colour, text] : cases) {
        board.recolor(u"string:a"_s, colour);

        EXPECT_EQ(doc.card(u"a"_s)->value(u"color"_s), JSONValue(text)) << text.toStdString();
    }
}

TEST_F(BoardControllerTest, RefusedOnASharedScriptThatCannotBeEdited)
{
    BoardDocument shared{{beat(u"a"_s, u"A"_s)}};
    shared.share(false);
    NativeBeatBoardController controller(shared.document);
    controller.doubleClickCanvas({300, 300});
    EXPECT_EQ(shared.document.model().beats.size(), 1);
    EXPECT_EQ(shared.board.notice, u"Cards can be changed once you can edit this script."_s);
    controller.doubleClickCanvas({300, 300});
    controller.doubleClickCard(u"string:a"_s);
    // Three attempts were refused, two on the canvas and one on the card, yet the notice was set
    // once: a repeated refusal does not set it again.
    EXPECT_EQ(shared.board.noticesSet, 1);
    EXPECT_EQ(controller.selectedBeatID(), u"string:a"_s); // selected, not edited
    EXPECT_FALSE(controller.editingBeatID().has_value());
}

TEST_F(BoardControllerTest, FinishFollowsACardTheSharedDocumentRenamed)
{
    BoardDocument shared{{beat(u"a"_s, u"A"_s)}};
    shared.share();
    NativeBeatBoardController controller(shared.document);
    controller.beginEditing(u"string:a"_s);
    // The shared document gave the card the id 1000000007 meanwhile.
    QuirewellDocumentModel model = shared.document.model();
    model.beats = {beat(u"x"_s, u"A"_s)};
    (*model.beats[0].as<JSONObject>())[u"id"_s] = 1000000007;
    // This swaps the model under the open edit. No card answers to "string:a" any more, while the
    // draft lives on in the controller.
    shared.document.storageHost().showSharedModel(model);
    // finishEditing follows this entry from the old key to the new one. The id is now a number, so
    // the prefix changes too. Without the entry the draft would have no card to go to.
    shared.board.renamed.insert(u"string:a"_s, u"number:1000000007"_s);
    controller.setDraftTitle(u"Renamed"_s);
    controller.finishEditing();
    ASSERT_EQ(shared.board.steps.size(), 1);
    EXPECT_EQ(shared.board.steps[0].after.at(0).as<JSONObject>()->value(u"id"_s), JSONValue(1000000007));
    EXPECT_EQ(std::any_cast<int>(shared.board.steps[0].at), 7); // the record moved to the new key
    EXPECT_TRUE(shared.board.edits.isEmpty());
}

TEST_F(BoardControllerTest, PresenceSentOnHoverSelectionDragAndLeaving)
{
    BoardDocument shared{{beat(u"a"_s, u"A"_s)}};
    shared.share();
    NativeBeatBoardController controller(shared.document);
    controller.appear();
    controller.setZoom(200);
    // This is a reference, so the sizes checked below grow with each send. The messages add up
    // through the whole test, and every index stands for one step of it.
    QList<NativePresence>& sent = shared.session.sent;

    // Canvas point (300, 100) at 200 % is board point (150, 50). A size of 1 afterwards also shows
    // that appear() and setZoom() sent nothing themselves.
    controller.hover({300, 100});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].view, NativePresence::View::beatBoard);
    EXPECT_EQ(sent[0].board->x, 150);
    EXPECT_EQ(sent[0].board->y, 50);
    EXPECT_FALSE(sent[0].board->selected.has_value());

    controller.clickCard(u"string:a"_s);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].board->selected, u"string:a"_s);

    controller.dragBegan(u"string:a"_s); // already selected: no new presence
    controller.dragMoved(u"string:a"_s, {110, 120});
    controller.dragMoved(u"string:a"_s, {130, 140});
    controller.dragEnded(u"string:a"_s, {130, 140});
    ASSERT_EQ(sent.size(), 5);
    // Drag positions are board points already: 110 and 120 go out as given in spite of the 200 %
    // zoom, whereas hover() converts its point.
    EXPECT_EQ(sent[2].board->dragging, (NativePresence::Board::Dragging{u"string:a"_s, 110, 120}));
    EXPECT_EQ(sent[3].board->dragging, (NativePresence::Board::Dragging{u"string:a"_s, 130, 140}));
    // The drop sends one more presence, without the drag; otherwise the last message would still
    // say that the card is being held.
    EXPECT_FALSE(sent[4].board->dragging.has_value());
    EXPECT_EQ(shared.board.steps.size(), 1); // one write, at the drop

    controller.disappear();
    ASSERT_EQ(sent.size(), 6);
    // Leaving the board sends a default presence, so the pointer and the selection sent before do
    // not stay as the writer's latest state.
    EXPECT_EQ(sent[5], NativePresence{});
    EXPECT_FALSE(shared.document.cards().commitBoardDraft());
}

TEST_F(BoardControllerTest, OverlongKeysAreLeftOutOfPresence)
{
    const QString long128 = QString(121, u'k'); // "string:" + 121 = 128 units
    // The prefix counts toward the length: 7 + 122 = 129, one unit over the longest key that
    // presence carries. The two ids sit on either side of that limit, so a shift by one fails the
    // test.
    const QString long129 = QString(122, u'k');
    BoardDocument shared{{beat(long128, u"A"_s), beat(long129, u"B"_s)}};
    shared.share();
    NativeBeatBoardController controller(shared.document);
    controller.clickCard(u"string:"_s + long128);
    EXPECT_EQ(shared.session.sent.back().board->selected, u"string:"_s + long128);
    controller.clickCard(u"string:"_s + long129);
    // The presence itself still goes out, and only the field with the overlong key is left empty.
    // The key is not shortened, since a cut key would no longer match its card.
    EXPECT_FALSE(shared.session.sent.back().board->selected.has_value());
    controller.dragMoved(u"string:"_s + long129, {20, 20});
    EXPECT_FALSE(shared.session.sent.back().board->dragging.has_value());
    controller.dragMoved(u"string:"_s + long128, {20, 20});
    EXPECT_TRUE(shared.session.sent.back().board->dragging.has_value());
}

TEST_F(BoardControllerTest, AFileScriptSendsNoPresenceAndKeepsNoPointer)
{
    board.hover({300, 300});
    // The point (300, 300) is dropped and the pointer keeps its initial (0, 0).
    EXPECT_EQ(board.pointer(), QPointF(0, 0));
}

namespace {

// A document holding `elements` and `beats`, as a script opened from them.
void openWith(ScreenplayDocument& document, const QList<ScreenplayElement>& elements, const JSONArray& beats)
{
    QuirewellDocumentModel model;
    model.elements = elements;
    model.beats = beats;
    document.setInitialModel(model);
}

} // namespace

// "Sync Script Scenes" reads the scenes through the document's one analyzer, which reads again only what
// changed since it last read the script: after every change of the table (an edit, its undo and redo,
// another writer's lines, a restore, the writer's edits of every kind) the cards it makes are those a
// script opened afresh with the same lines and cards gets.
TEST(BoardSceneSync, EachChangeOfTheScriptSyncsAsTheScriptOpenedAfreshDoes)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    openWith(document, DocumentChangeCases::script(), {});
    NativeBeatBoardController board(document);
    // This first sync makes the analyzer read the whole script, so that the syncs in the loop
    // start from an earlier reading, which is the case under test.
    board.syncScenes();
    for (const DocumentChangeCases::Change& change : DocumentChangeCases::changes() + DocumentChangeCases::edits()) {
        SCOPED_TRACE(change.what);
        change.make(document);
        // The cards are copied before the sync so that the fresh document starts from the same
        // ones. Copied afterwards, they would hold the result already and could hide a difference.
        const JSONArray before = document.model().beats;

        board.syncScenes();

        // A new document has an analyzer that has read nothing, so its sync reads the complete
        // script and serves as the yardstick.
        ScreenplayDocument fresh{ScreenplayDocumentServices{}};
        openWith(fresh, document.model().elements, before);
        NativeBeatBoardController freshBoard(fresh);
        freshBoard.syncScenes();
        // Whole cards are compared, ids included, so a sync has to give its cards the same ids in
        // both documents. The changes build on one another, so the test stops at the first
        // difference instead of carrying it into later rounds.
        ASSERT_EQ(document.model().beats, fresh.model().beats);
    }
}

// The board shows the cards alone: a change of the elements or of another part, and the document's
// other news, leave its cards as they were read, while a change of the cards reads them again.
TEST_F(BoardControllerTest, AChangeOfAnotherPartThanTheCardsLeavesThemAsTheyWereRead)
{
    QSignalSpy cardsChanged(&board, &NativeBeatBoardController::cardsChanged);
    QSignalSpy told(&doc.document, &ScreenplayDocument::contentChanged);
    QSignalSpy published(&doc.document, &ScreenplayDocument::changed);
    // constData() does not detach the list, and its address holds as long as the board keeps the
    // list it read. Comparing addresses therefore also catches a second reading that gives equal
    // cards.
    const NativeBeatCard* read = board.cards().constData();
    const QList<std::pair<const char*, std::function<void()>>> others = {
        {"a line typed", [&] { doc.document.replaceElements(QList{ScreenplayElement(1, u"action"_s, u"Rain."_s)}); }},
        {"a title-page field", [&] { doc.document.titlePage().updateField(u"title"_s, u"Night Shift"_s); }},
        {"a scene colour", [&] { doc.document.settings().updateSceneColor(1, u"red"_s); }},
        {"the share's message",
         [&] { doc.document.freezes().setShareProgress(NativeShareProgress::withMessage(u"Shared."_s)); }},
    };
    for (const auto& [what, make] : others) {
        SCOPED_TRACE(what);
        // Both spies are emptied for each change, or a signal from an earlier round would satisfy
        // the check after make().
        told.clear();
        published.clear();
        make();
        // Without any signal the board would have had nothing to react to, and unchanged cards
        // would prove nothing. Either signal is enough, since the changes are not all announced
        // the same way.
        ASSERT_FALSE(told.isEmpty() && published.isEmpty()) << "the document published it";
        EXPECT_EQ(board.cards().constData(), read) << "read again";
    }
    EXPECT_EQ(cardsChanged.count(), 0);

    JSONObject moved;
    // The change names x alone: one field of one card is enough to have the cards read again, and
    // it is announced once.
    moved.insert(u"x"_s, 600.0);
    doc.document.cards().updateBeat(u"string:a"_s, moved);
    EXPECT_EQ(cardsChanged.count(), 1);
    EXPECT_EQ(board.card(u"string:a"_s)->x, 600);
}
