/*
 * Checks that a window hands out the same attribution model for as long as its session lasts, and
 * a fresh one, with panel and author colours off again, once reopening has replaced that session.
 */
#include "WindowTestSupport.h"

#include "shared_authorship/NativeAttributionModel.h"

namespace {

class SharedWindowAttribution : public SharedWindowTest {};

TEST_F(SharedWindowAttribution, TheModelLastsAsLongAsItsSessionAndANewSessionGetsAFreshOne)
{
    const auto doc = document();
    const auto window = NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    NativeAttributionModel* first = window->attributionModel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window->attributionModel(), first);
    EXPECT_EQ(window->attribution(), first);
    // Both flags are switched on so that a model carried over would show.
    first->setPanelOpen(true);
    first->setAuthorColors(true);

    session->stop(NativeSharedStop::signedOut);
    drain();
    session->reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isReopening(); }));
    ASSERT_NE(window->currentSession(), session);
    // The fixture must follow the window to its new session.
    session = window->currentSession();
    NativeAttributionModel* fresh = window->attributionModel();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->session(), session.get());
    EXPECT_FALSE(fresh->panelOpen());
    EXPECT_FALSE(fresh->authorColors());
}

} // namespace
