/*
 * Checks how the delegate answers a quit request and what it does on termination. With cloud sync
 * present the answer is "later": changes are sealed, pending work is counted, shared windows may
 * ask the writer, a flush may run, and the host then gets 1 to quit or 0 to stay. These steps go
 * through the event loop, so tests call processEvents before reading the log. Termination itself
 * runs straight through, ending sessions before flushing the stores.
 */
#include "app/QuirewellAppDelegate.h"
#include "platform/SerialExecutor.h"

#include "RecordingServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Reply = QuirewellAppDelegate::TerminateReply;

class QuirewellAppDelegateQuitTest : public ::testing::Test {
protected:
    RecordingServices fakes;
    QuirewellAppDelegate delegate{fakes.services(), fakes};
};

} // namespace

TEST_F(QuirewellAppDelegateQuitTest, nothingPendingQuitsOnAFreshCount)
{
    // The answer waits for the fresh count, then comes at once: no question, no flush.
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    QCoreApplication::processEvents();

    // The seal and mustFlush entries come first on this path, which is why later tests read the
    // log from index 2.
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("documents.sealCloudChanges"), QStringLiteral("cloud.mustFlush"),
                           QStringLiteral("host.reply 1")}));
}

TEST_F(QuirewellAppDelegateQuitTest, withoutCloudSyncTheQuitIsImmediate)
{
    QuirewellServices services = fakes.services();
    // Without cloud sync there is nothing to wait for, so the answer is given directly instead of
    // through a later host reply.
    services.cloudSync = nullptr;
    QuirewellAppDelegate bare(services, fakes);
    EXPECT_EQ(bare.applicationShouldTerminate(), Reply::now);
}

TEST_F(QuirewellAppDelegateQuitTest, queuedCloudSavesDeferUntilTheFlushWithItsTimeLimit)
{
    // One queued save is enough to require a flush. The gate keeps that flush from finishing, so
    // the log can be read while the quit is still pending.
    fakes.depth = 1;
    fakes.flushGate = std::make_unique<RecordingServices::Gate>();

    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    QCoreApplication::processEvents();
    // No host.reply yet: the application must not quit while the flush is running. The 3 is the
    // time limit passed to it.
    EXPECT_EQ(fakes.log.mid(2),
              (QStringList{QStringLiteral("cloud.sharedWindowsAsk"), QStringLiteral("cloud.flush 3")}));

    fakes.flushGate->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(fakes.log.mid(4), (QStringList{QStringLiteral("cloud.flushed"), QStringLiteral("host.reply 1")}));
}

TEST_F(QuirewellAppDelegateQuitTest, sharedWindowsAskOnlyWhenChangesWouldBeLost)
{
    // wouldLoseChanges decides whether the question appears, and answerClose matters once it does.
    // tail is the log after its first two entries; on cancel it ends in reply 0 with no flush.
    struct Case {
        const char* what;
        bool wouldLoseChanges;
        bool answerClose;
        QStringList tail;
    };
    const QList<Case> cases = {
        {"all changes can be kept",
         false,
         true,
         {QStringLiteral("cloud.sharedWindowsAsk"), QStringLiteral("cloud.flush 3"), QStringLiteral("cloud.flushed"),
          QStringLiteral("host.reply 1")}},
        {"close anyway",
         true,
         true,
         {QStringLiteral("cloud.sharedWindowsAsk"), QStringLiteral("host.askClose"), QStringLiteral("cloud.flush 3"),
          QStringLiteral("cloud.flushed"), QStringLiteral("host.reply 1")}},
        {"cancel keeps running",
         true,
         false,
         {QStringLiteral("cloud.sharedWindowsAsk"), QStringLiteral("host.askClose"), QStringLiteral("host.reply 0")}},
    };
    for (const Case& c : cases) {
        RecordingServices fakes;
        QuirewellAppDelegate delegate(fakes.services(), fakes);
        // No queued saves are set up, so the open shared windows alone lead to the flush.
        fakes.sharedWindows = true;
        fakes.sharedWindowsAsk = c.wouldLoseChanges;
        fakes.answerClose = c.answerClose;

        EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later) << c.what;
        QCoreApplication::processEvents();

        EXPECT_EQ(fakes.log.mid(2), c.tail) << c.what;
    }
}

TEST_F(QuirewellAppDelegateQuitTest, terminationEndsSessionsThenDrainsTheStoresInOrder)
{
    SerialExecutor recoveryQueue(QStringLiteral("recovery"));
    SerialExecutor statsQueue(QStringLiteral("writing stats"));
    SerialExecutor versionQueue(QStringLiteral("versions"));
    // Atomic because the executors' tasks raise it while the test reads it.
    std::atomic<int> written = 0;
    // Ending the sessions queues writes on each store, as closing versions and clean-up do.
    fakes.onEndSessions = [&] {
        for (SerialExecutor* queue : {&recoveryQueue, &statsQueue, &versionQueue})
            queue->post([&] { ++written; });
    };
    // Each flush drains the queue that ending the sessions has just filled. Were a store flushed
    // before the sessions ended, its write could still be queued and the count could fall short of
    // 3.
    fakes.onRecoveryFlush = [&] { recoveryQueue.flush(); };
    fakes.onStatsFlush = [&] { statsQueue.flush(); };
    fakes.onVersionFlush = [&] { versionQueue.flush(); };

    delegate.applicationWillTerminate();

    EXPECT_EQ(written, 3);
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("documents.endSessions"), QStringLiteral("recovery.flush"),
                           QStringLiteral("stats.flush"), QStringLiteral("versions.flush")}));
}
