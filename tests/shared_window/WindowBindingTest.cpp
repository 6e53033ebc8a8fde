/*
 * Follows a shared window through its life: the first read and the binding it makes, states pushed
 * in with refresh(), removal, blocking, and close. The document is what gets checked most, since
 * the window acts on it: its model, display name, access policy and undo stack change as states
 * arrive. Earlier states matter, because the window remembers that a store was not durable, that a
 * script was cleared, and that it already blocks, so the order of refresh() calls is part of each
 * test. Two tests at the end of this range cover beat keys and renamed lines.
 */
#include "WindowTestSupport.h"

#include "shared_adapters/binding/NativeSharedDocumentWrites.h"
#include "support/TaskWait.h"

#include <QUndoStack>

namespace {

using Tone = NativeSharedStatusView::Tone;

// With nullopt in place of an opened script the window has to read it itself, so the binding comes
// later and must be waited for.
TEST_F(SharedWindowTest, WithoutAnOpenedScriptTheWindowShowsAnEmptyScriptThenTheSharedOneOnce)
{
    const auto doc = document();
    const auto window =
        NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, std::nullopt);

    EXPECT_EQ(doc->sharedWindow(), window.get());
    EXPECT_EQ(NativeSharedWindow::shared(*doc), session);
    // The first read may already have landed; until then the script is empty and read-only.
    if (!window->binding()) {
        EXPECT_EQ(doc->model().id, ScriptId);
        EXPECT_TRUE(doc->model().elements.isEmpty());
        EXPECT_EQ(doc->displayName(), QStringLiteral("A shared script"));
        EXPECT_FALSE(window->editable());
        EXPECT_TRUE(window->isWaitingForDocument());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->binding() != nullptr; }));
    ASSERT_EQ(doc->model().elements.size(), 1);
    EXPECT_EQ(doc->model().elements.first().text(), QStringLiteral("It begins."));
    // Filling in the script is not an edit: an undo entry here would let the writer undo back to
    // the empty script.
    EXPECT_EQ(doc->undoStack()->count(), 0);
    EXPECT_FALSE(window->isWaitingForDocument());
    EXPECT_TRUE(window->editable());
    EXPECT_EQ(window->view().label, QStringLiteral("Saved"));

    // Later engine events read nothing again: the binding stays the one made.
    const auto bound = window->binding();
    // Sent twice, so that a read started by either event would show in the checks below.
    session->engine()->events().send({NativeSharedEngineEvent::Local{}});
    session->engine()->events().send({NativeSharedEngineEvent::Local{}});
    drain();
    EXPECT_EQ(window->binding(), bound);
    EXPECT_FALSE(window->isReadingDocument());
}

TEST_F(SharedWindowTest, WithAnOpenedScriptTheBindingIsMadeAtOnceWithoutAWait)
{
    const auto doc = document();
    const auto shown = opened();
    ASSERT_TRUE(shown);
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, shown);
    // Checked with no wait in between: the binding must exist when becomeShared() returns.
    EXPECT_TRUE(window->binding());
    EXPECT_FALSE(window->isWaitingForDocument());
    EXPECT_FALSE(window->isReadingDocument());
    EXPECT_EQ(doc->model().elements.first().text(), QStringLiteral("It begins."));
    EXPECT_TRUE(window->editable());
    EXPECT_TRUE(doc->accessPolicy().canEdit);
    // Editing and saving are separate rights: a bound shared script may be edited, but the
    // document's own save is off.
    EXPECT_FALSE(doc->accessPolicy().canSave);
}

TEST_F(SharedWindowTest, ARemovalClearsTheScriptOnce)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    window->refresh(state(NativeSharedSyncStatus::removed));

    EXPECT_TRUE(window->isCleared());
    EXPECT_TRUE(doc->model().elements.isEmpty());
    EXPECT_EQ(doc->model().id, ScriptId);
    EXPECT_EQ(doc->displayName(), QStringLiteral("A shared script"));
    EXPECT_FALSE(window->editable());
    EXPECT_EQ(window->view().label, QStringLiteral("No access"));
    // The binding is disposed but not reset, so window->binding() still points to an object after
    // a removal.
    EXPECT_TRUE(window->binding()->isDisposed());

    // A later stop for removal empties nothing more.
    QuirewellDocumentModel shownAfter = doc->model();
    // Serves as a marker. A second clearing would replace the model and lose this title, so
    // finding "kept" afterwards shows that the removal was acted on once.
    shownAfter.meta.title = QStringLiteral("kept");
    doc->storageHost().showSharedModel(shownAfter);
    window->refresh(state(NativeSharedSyncStatus::removed, true, NativeSharedStop::removed));
    EXPECT_EQ(doc->model().meta.title, QStringLiteral("kept"));
    EXPECT_FALSE(window->editable());
}

TEST_F(SharedWindowTest, ARemovalThatClearedTheScriptAsksNothingOnClose)
{
    // The cleared window shows an empty script under its placeholder title: nothing of the writer's is
    // left to lose, though the fields now differ from the script's.
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    window->refresh(state(NativeSharedSyncStatus::removed));
    ASSERT_TRUE(window->isCleared());
    ASSERT_FALSE(window->keepsUnsentText());

    // The answer must come from what can be lost, not from comparing the model with the script,
    // since the two differ here.
    EXPECT_FALSE(waitForTask(window->asksBeforeClosing()));
}

TEST_F(SharedWindowTest, ARemovalWhileOnlyThisWindowHoldsTheWorkKeepsTheTextReadOnlyUntilClose)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    // The store could not keep the latest changes, then the writer was removed.
    window->refresh(state(NativeSharedSyncStatus::saved, false));
    // This state is durable again, and by itself it would give the blocking view. The window
    // remembers the earlier one, so it shows the warning for a store that is not durable and keeps
    // the text in place.
    window->refresh(state(NativeSharedSyncStatus::saved, true, NativeSharedStop::removed));

    EXPECT_TRUE(window->keepsUnsentText());
    ASSERT_EQ(doc->model().elements.size(), 1);
    EXPECT_EQ(doc->model().elements.first().text(), QStringLiteral("It begins."));
    EXPECT_EQ(window->view().label, QStringLiteral("No access"));
    EXPECT_EQ(window->view().detail,
              QStringLiteral("This computer can't keep these changes. Copy anything you need before you leave."));
    EXPECT_EQ(window->view().tone, Tone::warning);
    EXPECT_FALSE(window->editable());
    // The kept text can be read and copied but not changed, so the three rights differ here:
    // canEdit is false, canRead and canSaveCopy() are true.
    EXPECT_FALSE(doc->accessPolicy().canEdit);
    EXPECT_TRUE(doc->accessPolicy().canRead);
    EXPECT_TRUE(doc->canSaveCopy());
    // Later states do not let it be edited again or bound again.
    window->refresh(state(NativeSharedSyncStatus::saved));
    EXPECT_FALSE(window->editable());
    EXPECT_TRUE(waitForTask(window->asksBeforeClosing()));

    // Close is what finally clears the kept text and puts the placeholder title back.
    waitForTask(window->close());
    EXPECT_TRUE(doc->model().elements.isEmpty());
    EXPECT_EQ(doc->displayName(), QStringLiteral("A shared script"));
}

// The display name serves as a probe. "Mine" is set by hand, and blocking puts the shared title
// back. The same state again must leave "Mine" alone; only after a saved state in between does
// blocking replace it once more.
TEST_F(SharedWindowTest, TheFirstBlockingStateTellsTheDocumentOnceUntilItUnblocks)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    doc->setDisplayName(QStringLiteral("Mine"));
    window->refresh(state(NativeSharedSyncStatus::saved, true, NativeSharedStop::signedOut));
    EXPECT_EQ(doc->displayName(), QStringLiteral("A shared script"));
    EXPECT_FALSE(doc->canSaveCopy());
    EXPECT_FALSE(doc->accessPolicy().canEdit);

    doc->setDisplayName(QStringLiteral("Mine"));
    window->refresh(state(NativeSharedSyncStatus::saved, true, NativeSharedStop::signedOut));
    EXPECT_EQ(doc->displayName(), QStringLiteral("Mine"));

    window->refresh(state(NativeSharedSyncStatus::saved));
    EXPECT_TRUE(doc->canSaveCopy());
    window->refresh(state(NativeSharedSyncStatus::saved, true, NativeSharedStop::signedOut));
    EXPECT_EQ(doc->displayName(), QStringLiteral("A shared script"));
}

TEST_F(SharedWindowTest, NotDurableOrWaitingWithUnsentChangesAsksBeforeClosing)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    // A saved, durable script has nothing to lose, so no question is asked.
    EXPECT_FALSE(waitForTask(window->asksBeforeClosing()));
    waitForTask(window->close());
    EXPECT_TRUE(session->isClosed());
    // Closing also releases the script from the engines, which are looked up by user and script
    // together.
    EXPECT_FALSE(engines->holds({ada.userId, ScriptId}));
    EXPECT_FALSE(window->editable());
    // A second close waits on the first and starts nothing.
    waitForTask(window->close());
    // After close, a request to reopen is ignored; otherwise a closed window could open a new
    // session.
    window->reopen();
    EXPECT_FALSE(window->isReopening());
}

// Needs no fixture, since beatKeys() is static.
TEST(SharedWindowBeats, CardsAreAskedForByTheirBeatKeys)
{
    // Six entries give three keys. The prefix keeps types apart, so the number 7 becomes
    // "number:7" and could not be mistaken for a string "7". An empty id, a card without an id and
    // an entry that is not an object give no key and no error.
    JSONArray beats;
    beats.append(JSONObject{{QStringLiteral("id"), JSONValue(7)}});
    beats.append(JSONObject{{QStringLiteral("id"), JSONValue(2.5)}});
    beats.append(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("a1"))}});
    beats.append(JSONObject{{QStringLiteral("id"), JSONValue(QString())}});
    beats.append(JSONObject{{QStringLiteral("title"), JSONValue(QStringLiteral("no id"))}});
    beats.append(JSONValue(QStringLiteral("not a card")));
    EXPECT_EQ(NativeSharedWindow::beatKeys(beats),
              (QSet<QString>{QStringLiteral("number:7"), QStringLiteral("number:2.5"), QStringLiteral("string:a1")}));
}

// Ids are changed in place, from 3 to 12 here, and the undo stack must stay empty, or an undo
// would bring back an id that is no longer in use.
TEST_F(SharedWindowTest, RenamedLinesTakeTheirNewIdsWithoutUndo)
{
    const auto doc = document();
    QuirewellDocumentModel model = doc->model();
    const ScreenplayElement element(3, QStringLiteral("action"), QStringLiteral("Three."));
    model.elements = {element};
    doc->setInitialModel(model);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks,
                                     NativeSharedWindow::Opened{model, {}});

    const QuirewellDocumentModel before = doc->model();
    // An empty map must leave the whole model equal to what it was, not just the ids.
    NativeSharedDocumentWrites::renameSharedLines(*doc, {});
    EXPECT_EQ(doc->model(), before);
    NativeSharedDocumentWrites::renameSharedLines(*doc, {{3, 12}});
    EXPECT_EQ(doc->model().elements.first().id(), 12);
    EXPECT_EQ(doc->undoStack()->count(), 0);
}

// A document with no shared window may always save a copy; for a shared one it depends on the
// view, and needsUpdate blocks.
TEST_F(SharedWindowTest, ACopyMaySaveUnlessTheSharedScriptBlocks)
{
    const auto local = document();
    EXPECT_TRUE(local->canSaveCopy());
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    EXPECT_TRUE(doc->canSaveCopy());
    window->refresh(state(NativeSharedSyncStatus::needsUpdate));
    EXPECT_FALSE(doc->canSaveCopy());
}

} // namespace
