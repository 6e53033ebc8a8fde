/*
 * Checks how an account signs out of its shared scripts: queued changes are posted, participants
 * are asked to finish, and what could not be sent is counted. The fixture shares one document with
 * the reference service and fills a memory store with five queued entries, two of them for a
 * document the service does not know. flushOutbox works on that store directly, and prepare is run
 * over the same data together with participants, key directories, a support log and a notice. The
 * last two tests need no such data: one races a task against a time limit on a manual clock, the
 * other asks for a second sign-out from inside a running one.
 */
#include "shared/engine/EngineLogSupport.h"

#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "shared_keys/NativeKeyDirectories.h"
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared_session/NativeSignOutParticipant.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "shared_window/NativeSharedMoment.h"
#include "shared_window/NativeSharedSignOut.h"
#include "shared_window/NativeSharedSignOutNotice.h"
#include "shared_window/NativeSharedSignOutRun.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A participant that records what it was asked, in order.
class Recorder final : public NativeSignOutParticipant {
public:
    // The log is kept by reference and shared between recorders, so it shows the order across
    // participants too. It has to outlive them.
    Recorder(QString userId, QStringList& log, QString name)
        : m_userId(std::move(userId))
        , m_log(log)
        , m_name(std::move(name))
    {}
    QString signOutUserId() const override { return m_userId; }
    QCoro::Task<void> flushHeld() override
    {
        m_log.append(m_name + QStringLiteral(" flush"));
        co_return;
    }
    QCoro::Task<void> signOut() override
    {
        m_log.append(m_name + QStringLiteral(" sign out"));
        co_return;
    }

private:
    QString m_userId;
    QStringList& m_log;
    QString m_name;
};

NativeSharedOutboxEntry entry(const QString& documentId, const QString& batchId, const QString& authorId,
                              bool unopenable = false)
{
    NativeSharedOutboxEntry made;
    made.documentId = documentId;
    made.batchId = batchId;
    made.generation = 1;
    made.ct = sealChange(QByteArray("change-") + batchId.toUtf8(), authorId, 1, false, true, documentId);
    made.queuedAt = 1'700'000'000'000;
    // Just a flag: the change is sealed like the others, so such an entry is told apart by this
    // mark and not by damaged bytes.
    made.unopenable = unopenable;
    return made;
}

// Ada's shared script "doc-1" at the reference service; "doc-0" the service has never heard of.
class SharedSignOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        api = std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        // The order within a document matters: a1 is queued ahead of a2, so a failure of a1 can
        // hold a2 back.
        for (const NativeSharedOutboxEntry& queued :
             {entry("doc-0", "a1", ada.userId), entry("doc-0", "a2", ada.userId), entry(ScriptId, "b1", ada.userId),
              entry(ScriptId, "b2", ada.userId), entry(ScriptId, "b3", ada.userId, true)})
            ASSERT_TRUE(waitForTask(store->enqueue(queued)));
    }

    NativeSharedSignOut::Token token()
    {
        return [token = ada.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; };
    }

    QStringList left()
    {
        QStringList batches;
        const auto all = waitForTask(store->allOutbox());
        for (const NativeSharedOutboxEntry& queued : *all)
            batches.append(queued.batchId);
        // Sorted so that the comparisons do not depend on the order in which the store lists its
        // entries.
        batches.sort();
        return batches;
    }

    StartingScript start;
    // Must stay declared before ada, whose initialiser signs in here; members are initialised in
    // the order of their declaration.
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    std::shared_ptr<const NativeCloudAPIClient> api;
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
};

TEST_F(SharedSignOut, AFailedPostHoldsBackItsOwnDocumentOnly)
{
    const qint64 posted = waitForTask(NativeSharedSignOut::flushOutbox(store, api, token()));
    // doc-0's first post fails, so a2 is not tried; both of doc-1's go up; the unopenable entry stays.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(left(), (QStringList{"a1", "a2", "b3"}));
    const auto all = waitForTask(store->allOutbox());
    for (const NativeSharedOutboxEntry& queued : *all) {
        // Both entries are still queued, so only this flag tells the one that was tried and failed
        // from the one never sent.
        if (queued.batchId == QStringLiteral("a1"))
            EXPECT_TRUE(queued.attempted);
        if (queued.batchId == QStringLiteral("a2"))
            EXPECT_FALSE(queued.attempted);
    }
}

TEST_F(SharedSignOut, ARefusedTokenPostsNothing)
{
    const NativeSharedSignOut::Token refused = []() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
        co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
    };
    // Even b1 and b2, which go up with a good token, stay queued, so all five entries are left.
    EXPECT_EQ(waitForTask(NativeSharedSignOut::flushOutbox(store, api, refused)), 0);
    EXPECT_EQ(left().size(), 5);
}

TEST_F(SharedSignOut, PrepareSignsOutTheAccountsParticipantsAndCountsWhatIsLeft)
{
    QStringList log;
    // Three participants but two accounts: the middle one belongs to someone else and must leave
    // no line in the log. The other two flush before they sign out, the first finishing before the
    // second starts.
    const QList<std::shared_ptr<NativeSignOutParticipant>> participants{
        std::make_shared<Recorder>(ada.userId, log, QStringLiteral("window")),
        std::make_shared<Recorder>(QStringLiteral("someone-else"), log, QStringLiteral("other")),
        std::make_shared<Recorder>(ada.userId, log, QStringLiteral("session"))};
    NativeKeyDirectories directories;
    directories.of(ada.userId, nullptr);
    directories.of(QStringLiteral("someone-else"), nullptr);
    NativeSupportLog supportLog(nullptr);
    NativeSharedSignOutNotice signedOut;
    // A spy records only what is emitted after it is made, so it has to exist before prepare runs.
    QSignalSpy notices(&signedOut, &NativeSharedSignOutNotice::posted);
    int librarySignedOut = 0;
    QStringList invitesForgotten;

    const NativeSignOutCheck check = waitForTask(NativeSharedSignOut::prepare(
        ada.userId, participants, store, api, token(), std::make_shared<ManualClock>(),
        [&librarySignedOut]() -> QCoro::Task<void> {
            ++librarySignedOut;
            co_return;
        },
        [&invitesForgotten](const QString& userId) { invitesForgotten.append(userId); }, &directories, &supportLog,
        &signedOut));

    EXPECT_EQ(log, (QStringList{"window flush", "window sign out", "session flush", "session sign out"}));
    // The queue is the same as in the flush test, where b1 and b2 go up and a1, a2 and b3 stay:
    // three entries left.
    EXPECT_EQ(check, (NativeSignOutCheck{2, 3}));
    EXPECT_EQ(librarySignedOut, 1);
    EXPECT_EQ(invitesForgotten, QStringList{ada.userId});
    EXPECT_FALSE(directories.holds(ada.userId));
    EXPECT_TRUE(directories.holds(QStringLiteral("someone-else"))) << "only the signed-out writer's goes";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first().toString(), QStringLiteral("QuirewellSharedSignedOut"));
    const QList<NativeSupportLog::Entry> entries = supportLog.entries();
    // The changes left behind make a single entry in the log, however many there are; here three.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().errorName, QStringLiteral("shared_sign_out.left_queued"));
    EXPECT_FALSE(entries.first().supportCode);
    EXPECT_FALSE(entries.first().status);
}

TEST(SharedSignOutBounded, TheFirstOfTheTaskAndTheLimitWins)
{
    auto clock = std::make_shared<ManualClock>();
    // Ended before the wait: true at once, without the limit.
    auto ended = std::make_shared<NativeSharedMoment>();
    ended->reach();
    EXPECT_TRUE(waitForTask(NativeSharedSignOut::bounded(ended, 5, clock)));

    // The limit first: false; the later end changes nothing.
    auto slow = std::make_shared<NativeSharedMoment>();
    // Empty means no answer yet, which has to be told apart from an answer of false.
    std::optional<bool> answer;
    // The lambda takes parameters and captures nothing because it is a temporary, gone after this
    // statement while its coroutine is still suspended. The pointers are copied into the
    // coroutine; answer is a reference and has to outlive it.
    auto waiting = [](std::shared_ptr<NativeSharedMoment> done, std::shared_ptr<ManualClock> clock,
                      std::optional<bool>& answer) -> QCoro::Task<void> {
        answer = co_await NativeSharedSignOut::bounded(done, 5, clock);
    }(slow, clock, answer);
    // At 4.9 of 5 seconds no answer may have come, and events are processed so that an early one
    // would show. Another 0.2 makes 5.1 and passes the limit.
    clock->advance(4.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
    clock->advance(0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    slow->reach();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*answer);
    // Neither call leaves a wait behind on the clock, whichever side won.
    EXPECT_EQ(clock->pendingCount(), 0);
}

} // namespace

namespace {

TEST(SharedSignOutBegin, OneSignOutRunsAtATimeWhateverUserTheSecondNames)
{
    QTemporaryDir root;
    NativeSharedSignOutRun::Parts app;
    NativeSharedSignOutRun signOut;
    // Another application's sign-out in the same process, which runs none of this one's.
    const NativeSharedSignOutRun other;
    QStringList forgotten;
    // The second sign-out is asked for while the first is surely still running: from its own last step (the
    // first may otherwise be done before begin returns, its store having answered at once).
    std::optional<QFuture<void>> second;
    // Both flags start at the opposite of what is expected, so the checks fail if the callback
    // never runs.
    bool runningThen = false;
    bool otherRunningThen = true;
    app.storeRoot = root.path();
    app.clock = std::make_shared<ManualClock>();
    app.api = std::make_shared<const NativeCloudAPIClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), nullptr,
                                                           NativeCloudAPIClient::Reports{});
    app.forgetUnrecordedInvites = [&](const QString& userId) {
        forgotten.append(userId);
        // The user is noted before this guard. Had a sign-out of user-b run, it would show up in
        // the list without asking for a third.
        if (second)
            return;
        // Inside a lambda a failed ASSERT leaves only the lambda; second then stays empty and the
        // check for it after the wait ends the test.
        ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        runningThen = signOut.current().has_value();
        otherRunningThen = other.current().has_value();
        second = signOut.begin(QStringLiteral("user-b"));
    };
    signOut.setParts(app);

    const QFuture<void> first = signOut.begin(QStringLiteral("user-a"));
    // Polled while events run, because the callback runs on this thread and a blocking wait could
    // keep it from being reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }));
    ASSERT_TRUE(second);
    EXPECT_TRUE(runningThen);
    EXPECT_FALSE(otherRunningThen);
    // The running one was returned: no sign-out of user-b started.
    EXPECT_TRUE(second->isFinished());
    // Once the run has finished there is no current one, so a later begin would not be handed this
    // future.
    EXPECT_FALSE(signOut.current());
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("user-a")});
}

} // namespace
