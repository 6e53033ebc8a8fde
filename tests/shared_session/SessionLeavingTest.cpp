#include "SharedScriptFixture.h"

#include "shared_keys/NativeWrapScheduler.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/SessionShared.h"
#include "support/TaskWait.h"

namespace {

class SessionLeaving : public SharedScript {
protected:
    // An edit of the first line, which the engine will send.
    static void type(const std::shared_ptr<NativeSharedSession>& session, const QString& words)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(session->engine()->visibleElements()))
            before.append(visible.element);
        auto after = before;
        after[0].setText(after[0].text() + words);
        ASSERT_TRUE(waitForTask(session->edit({NativeSharedEdit::Elements{
            before, after, waitForTask(session->engine()->heads()), std::nullopt, false}})));
    }

    // Starts the task; the flag says when it has ended.
    static std::shared_ptr<bool> started(QCoro::Task<void> task)
    {
        auto ended = std::make_shared<bool>(false);
        [](QCoro::Task<void> task, std::shared_ptr<bool> ended) -> QCoro::Task<void> {
            co_await task;
            *ended = true;
        }(std::move(task), ended);
        return ended;
    }
};

TEST_F(SessionLeaving, UnsentWorkIsReportedBeforeLeaving)
{
    const auto session = begun(row());
    EXPECT_FALSE(waitForTask(session->unsentBeforeLeaving()));
    // An outbox that cannot be read may hold anything.
    parts.store->failReads = true;
    EXPECT_TRUE(waitForTask(session->unsentBeforeLeaving()));
    parts.store->failReads = false;
}

TEST_F(SessionLeaving, AFailedLeaveRecordsTheMemberAgainAndKeepsTheSessionOpen)
{
    const auto session = begun(row());
    QStringList recorded;
    session->keyHooks().recordLeaving = [&]() -> QCoro::Task<std::function<QCoro::Task<void>()>> {
        recorded.append(QStringLiteral("leave"));
        co_return [&recorded]() -> QCoro::Task<void> {
            recorded.append(QStringLiteral("restore"));
            co_return;
        };
    };
    // The root may not leave before handing the role on: the service refuses.
    const auto left = waitForTask(session->leave(false));
    ASSERT_FALSE(left);
    const auto* refused = left.error().as<NativeSharedSyncError>();
    ASSERT_TRUE(refused && refused->code());
    EXPECT_EQ(*refused->code(), NativeCollaborationCode::rootMustTransfer);
    EXPECT_EQ(recorded, (QStringList{"leave", "restore"}));
    EXPECT_FALSE(session->isClosed());
    EXPECT_EQ(parts.store->purges(), 0);
}

TEST_F(SessionLeaving, LeavingWithoutSendingAsksTheServiceClosesAndDeletesTheScriptsData)
{
    const auto session = begun(row(false, &ben), &ben);
    int recordings = 0;
    session->keyHooks().recordLeaving = [&]() -> QCoro::Task<std::function<QCoro::Task<void>()>> {
        ++recordings;
        co_return {};
    };
    ASSERT_TRUE(waitForTask(session->leave(true)));
    EXPECT_EQ(recordings, 0);
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(parts.store->purges(), 1);
    EXPECT_FALSE(waitForTask(api->sharedRow(ScriptId, ben.token)));
}

TEST_F(SessionLeaving, SigningOutIsCutAtFiveSeconds)
{
    const auto session = begun(row());
    QStringList forgotten;
    session->keyHooks().forgetUnrecordedInvites = [&](const QString& userId) { forgotten.append(userId); };
    service.addFault({.method = "POST", .path = "/api/shared-documents/doc-1/changes", .count = 2, .hold = true});
    type(session, QStringLiteral(" Ada types."));

    const auto ended = started(session->signOut());
    service.waitForHeld(1);
    parts.clock->advance(4.9);
    // The cut would post its end to the main thread, and the sign-out goes on from it at once to being
    // signed out for good: by the next turn it has not, so the held flush still holds it.
    nextTurn();
    EXPECT_FALSE(*ended);
    EXPECT_FALSE(session->signedOutForGood());
    parts.clock->advance(0.1);
    ASSERT_TRUE(eventually([&] { return *ended; }));

    // The flush was left behind; everything after it answered at once.
    EXPECT_TRUE(session->signedOutForGood());
    EXPECT_EQ(session->stopped(), NativeSharedStop::signedOut);
    EXPECT_EQ(session->state().relay, NativeRelayState::stopped(NativeRelayStop::signedOut));
    EXPECT_EQ(session->scheduler(), nullptr);
    EXPECT_EQ(session->schedulers().size(), 1);
    EXPECT_FALSE(session->shared()->heldIdentity());
    EXPECT_EQ(session->identity(), nullptr);
    EXPECT_EQ(forgotten, QStringList{ada.userId});
    // Nothing is verified any more, and a second sign-out does nothing.
    EXPECT_FALSE(
        waitForTask(session->verifyKey(QStringLiteral("user-first"), listedKey(QStringLiteral("user-first"), '\x31'))));
    waitForTask(session->signOut());
    EXPECT_EQ(forgotten, QStringList{ada.userId});
    // The flush left behind ends once its request is answered.
    service.release();
    waitForTask(session->engine()->settled());
}

TEST_F(SessionLeaving, SigningOutKeepsARemovalOrCollaborationOffAndReplacesTheRest)
{
    struct Case {
        std::optional<NativeSharedStop> before;
        NativeSharedStop after;
    };
    const Case cases[] = {
        {std::nullopt, NativeSharedStop::signedOut},
        {NativeSharedStop::sessionEnded, NativeSharedStop::signedOut},
        {NativeSharedStop::removed, NativeSharedStop::removed},
        {NativeSharedStop::collaborationOff, NativeSharedStop::collaborationOff},
    };
    for (const Case& c : cases) {
        const auto session = begun(row());
        if (c.before)
            session->stop(*c.before);
        waitForTask(session->signOut());
        EXPECT_EQ(session->stopped(), c.after);
        EXPECT_TRUE(session->signedOutForGood());
    }
}

TEST_F(SessionLeaving, SigningOutAClosedSessionOnlyForgetsItsUnrecordedInvites)
{
    const auto session = begun(row());
    int forgotten = 0;
    session->keyHooks().forgetUnrecordedInvites = [&](const QString&) { ++forgotten; };
    waitForTask(session->close());
    waitForTask(session->signOut());
    EXPECT_EQ(forgotten, 1);
    EXPECT_FALSE(session->signedOutForGood());
}

} // namespace
