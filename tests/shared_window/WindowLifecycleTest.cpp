/*
 * Takes a shared document window through sign-out, reopening, flushing and closing, against the
 * fixture's session and a manual clock. The tests either call becomeShared with the engine's
 * opened state or let the registry make the window through an installed binder. Much of the
 * outcome arrives through the event loop, so a test runs it, by drain, waitForTask or qWaitFor,
 * before it reads the result. A reopen gives the window a different session; the tests that reopen
 * therefore store currentSession() back into the fixture's session, which is the one TearDown
 * looks at.
 */
#include "WindowTestSupport.h"

#include "shared_window/NativeSharedMoment.h"
#include "shared_window/NativeSharedWindowBinder.h"
#include "support/TaskWait.h"

#include <QUndoStack>

namespace {

class SharedWindowLifecycle : public SharedWindowTest {};

TEST_F(SharedWindowLifecycle, ASignedOutWindowReopensOnANewSessionAndIsEditableAgain)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    ASSERT_TRUE(window->editable());
    session->stop(NativeSharedStop::signedOut);
    drain();
    EXPECT_FALSE(window->editable());
    EXPECT_EQ(window->view().label, QStringLiteral("Signed out"));

    // The coordinator asks the session; the session's window runs the reopen.
    session->reopen();
    EXPECT_TRUE(window->isReopening());
    EXPECT_FALSE(window->editable());
    window->reopen(); // a second reopen meanwhile does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isReopening(); }));
    // SetUp's own opening counts as the first, so two means that one reopen ran and the repeated
    // call above opened nothing.
    EXPECT_EQ(opens, 2);
    EXPECT_NE(window->currentSession(), session);
    EXPECT_TRUE(session->isClosed());
    session = window->currentSession();
    EXPECT_TRUE(window->binding());
    EXPECT_TRUE(window->editable());
    EXPECT_EQ(window->view().label, QStringLiteral("Saved"));
    EXPECT_EQ(doc->model().elements.first().text(), QStringLiteral("It begins."));
    // Putting the reopened text into the document must not leave a step the writer could undo.
    EXPECT_EQ(doc->undoStack()->count(), 0);
}

TEST(SharedWindowWait, TheCloseWaitEndsAtTheTasksEndOrAfterThreeSeconds)
{
    auto clock = std::make_shared<ManualClock>();
    bool returned = false;
    auto quick = std::make_shared<NativeSharedMoment>();
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
    // frame keeps its parameters but not the closure's captures. The flag goes by reference and so
    // has to outlive the coroutine.
    auto waiting = [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<ManualClock> clock,
                      bool& returned) -> QCoro::Task<void> {
        co_await NativeSharedWindow::waitAtMost(NativeSharedWindow::closeWait, clock, done);
        returned = true;
    }(quick, clock, returned);
    clock->advance(0.5);
    // Reaching the moment must resume the waiter within this call: the flag is read with no event
    // loop run in between.
    quick->reach();
    EXPECT_TRUE(returned);
    // The timer was cancelled.
    EXPECT_EQ(clock->pendingCount(), 0);

    returned = false;
    auto slow = std::make_shared<NativeSharedMoment>();
    auto waitingLong = [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<ManualClock> clock,
                          bool& returned) -> QCoro::Task<void> {
        co_await NativeSharedWindow::waitAtMost(NativeSharedWindow::closeWait, clock, done);
        returned = true;
    }(slow, clock, returned);
    // The two steps straddle the limit: 2.9 s is short of three seconds, 3.1 s in total is past
    // it. Events are run after the first step so that an early return would have its chance to
    // show.
    clock->advance(2.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(returned);
    clock->advance(0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }));
    slow->reach(); // the task's later end changes nothing

    // A task already ended: no wait at all.
    returned = false;
    auto done = std::make_shared<NativeSharedMoment>();
    done->reach();
    auto waitingNone = [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<ManualClock> clock,
                          bool& returned) -> QCoro::Task<void> {
        co_await NativeSharedWindow::waitAtMost(NativeSharedWindow::closeWait, clock, done);
        returned = true;
    }(done, clock, returned);
    // The flag must be set as soon as the call returns: the clock isn't advanced and no event is
    // processed before it is read.
    EXPECT_TRUE(returned);
}

} // namespace

namespace {

TEST_F(SharedWindowLifecycle, TheRegistryMakesItsSessionsDocumentsTheirWindowsOnceABinderIsInstalled)
{
    // Without a binder the session no window took is closed and forgotten.
    const auto bare = document();
    EXPECT_FALSE(engines->bind(*bare, session, sharedRow(ScriptId), std::nullopt));
    EXPECT_FALSE(bare->sharedWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->isClosed() && !engines->holds({ada.userId, ScriptId}); }));
    auto again = waitForTask(engines->openSession(sharedRow(ScriptId), ada.userId));
    ASSERT_TRUE(again);
    session = again->session;

    NativeSharedWindowBinder::install(engines, hooks);
    const auto doc = document();
    EXPECT_TRUE(engines->bind(*doc, session, sharedRow(ScriptId), std::nullopt));
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    ASSERT_TRUE(window);
    EXPECT_FALSE(session->isClosed());
    EXPECT_EQ(engines->session(*doc), session);
    // bind was given nullopt where the other tests hand over opened(), so the binding may come
    // only after the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->binding() != nullptr; }));
    waitForTask(window->close());
    // A closing window is no longer the script's window.
    EXPECT_FALSE(engines->session(*doc));
}

TEST_F(SharedWindowLifecycle, HeldTextIsPushedIntoTheEngineBeforeSignOut)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    QList<ScreenplayElement> typed = doc->model().elements;
    typed.first().setText(QStringLiteral("It begins again."));
    doc->replaceElements(typed);
    waitForTask(window->flushHeld());
    EXPECT_FALSE(window->binding()->hasUnsent());
    EXPECT_FALSE(window->binding()->inFlight());
    // Read back from the engine, not from the document, so the match shows that the flush carried
    // the typed text all the way in.
    const auto shown = opened();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->model.elements.first().text(), QStringLiteral("It begins again."));

    EXPECT_EQ(window->signOutUserId(), ada.userId);
    waitForTask(window->signOut());
    drain();
    EXPECT_EQ(session->stopped(), NativeSharedStop::signedOut);
    EXPECT_FALSE(window->editable());
    EXPECT_EQ(window->view().label, QStringLiteral("Signed out"));
}

} // namespace

namespace {

TEST_F(SharedWindowLifecycle, ACloseDuringAReopenWaitsForItThenClosesTheNewSession)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    session->stop(NativeSharedStop::signedOut);
    window->reopen();
    ASSERT_TRUE(window->isReopening());
    // Called while the reopen is still running. The count of two opens below shows that the reopen
    // went through, and the closed new session shows that the close reached it.
    waitForTask(window->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isReopening() && !engines->holds({ada.userId, ScriptId}); }));
    EXPECT_EQ(opens, 2);
    EXPECT_NE(window->currentSession(), session);
    EXPECT_TRUE(window->currentSession()->isClosed());
    EXPECT_TRUE(window->binding()->isDisposed());
    EXPECT_FALSE(window->editable());
    session = window->currentSession();
}

TEST_F(SharedWindowLifecycle, AReopenKeepsTheTextTypedBeforeIt)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    session->stop(NativeSharedStop::signedOut);
    drain();
    // Typed after the stop, before the reopen.
    QList<ScreenplayElement> typed = doc->model().elements;
    typed.first().setText(QStringLiteral("Typed while signed out."));
    doc->replaceElements(typed);
    drain();
    window->reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isReopening(); }));
    session = window->currentSession();
    // A reopen that simply loaded the shared text would show "It begins." here, as in the first
    // test.
    EXPECT_EQ(doc->model().elements.first().text(), QStringLiteral("Typed while signed out."));
    ASSERT_TRUE(window->binding());
}

} // namespace
