// Retries, the network's return, live signals, the timed check and the live channel's switch.
#include "cloud/coordinator/CoordinatorFixture.h"

#include "cloud/service/NativeCloudLiveUpdates.h"
#include "cloud/service/NativeRevisionSignal.h"
#include "cloud/sync/NativeCloudSyncEngine.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

class NetworkTest : public CoordinatorFixture {
protected:
    // Fires the waiting retry and tells how long it waited, to a tenth of a second.
    double waitOfNextRetry()
    {
        coordinator->scheduleRetry();
        double waited = 0;
        while (coordinator->retryWaits() && waited < 1000) {
            clock->advance(0.1);
            waited += 0.1;
        }
        return std::round(waited * 10) / 10;
    }

    // One waiting save of `id` in the outbox.
    void queueSave(const QString& id)
    {
        saveRecord(id, std::nullopt);
        const auto queued = run(coordinator->sync(id)->engine()->enqueue(script(id)));
        ASSERT_TRUE(queued && *queued);
    }
};

TEST_F(NetworkTest, RetriesWaitTwoSecondsDoublingToTwoMinutesUntilTheNetworkReturns)
{
    make().start();
    QList<double> waits;
    for (int i = 0; i < 8; ++i)
        waits.append(waitOfNextRetry());
    EXPECT_EQ(waits, (QList<double>{2, 4, 8, 16, 32, 64, 120, 120}));

    network->report(false);
    network->report(true);
    EXPECT_EQ(coordinator->retryDelay(), 2.0);
    EXPECT_EQ(waitOfNextRetry(), 2.0);
    EXPECT_EQ(waitOfNextRetry(), 4.0);
}

// One retry serves every script that waits: a save the service took of one script does not shorten the
// wait of another that keeps failing; only the network's return starts the wait from 2 s again.
TEST_F(NetworkTest, ASaveTheServiceTookDoesNotStartTheBackOffAgain)
{
    make();
    EXPECT_EQ(waitOfNextRetry(), 2.0);
    EXPECT_EQ(waitOfNextRetry(), 4.0);
    EXPECT_EQ(waitOfNextRetry(), 8.0);
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    ASSERT_EQ(coordinator->retryDelay(), 16.0);

    queueSave(u"a"_s);
    const auto sync = coordinator->sync(u"a"_s);
    run(sync->engine()->sync());
    ASSERT_EQ(sync->status().kind, NativeCloudScriptSyncStatus::Kind::Saved);
    EXPECT_EQ(coordinator->retryDelay(), 16.0);
    EXPECT_EQ(waitOfNextRetry(), 16.0);
}

TEST_F(NetworkTest, ARetryAskedForWhileOneWaitsIsTheSameRetry)
{
    make();
    coordinator->scheduleRetry();
    coordinator->scheduleRetry();
    coordinator->scheduleRetry();
    EXPECT_EQ(coordinator->retryDelay(), 4.0);
    clock->advance(1.9);
    EXPECT_TRUE(coordinator->retryWaits());
    clock->advance(0.1);
    EXPECT_FALSE(coordinator->retryWaits());
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    // Nothing else was scheduled: the next retry waits the doubled time.
    EXPECT_EQ(waitOfNextRetry(), 4.0);
}

TEST_F(NetworkTest, TheNetworksReturnIsHandledOnceAndReportsTheWaitingSaves)
{
    make();
    queueSave(u"a"_s);
    queueSave(u"b"_s);
    // Offline at start: the first replay sends nothing.
    api->saveAnswers.append(std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError})));
    coordinator->start();
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    QSignalSpy returned(coordinator.get(), &NativeCloudSyncCoordinator::networkReturned);

    // A first report of a working network changes nothing.
    network->report(true);
    EXPECT_EQ(returned.count(), 0);

    coordinator->scheduleRetry();
    coordinator->scheduleRetry();
    ASSERT_GT(coordinator->retryDelay(), 2.0);
    analytics.events.clear();
    // The count runs beside the replay: the replay's saves fail again, so both stay queued whichever
    // comes first, and other events may come before the count's.
    for (int i = 0; i < 2; ++i)
        api->saveAnswers.append(std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError})));
    const auto isDepth = [](const auto& event) { return event.first == u"sync_offline_queue_depth"_s; };

    network->report(false);
    network->report(false);
    network->report(true);
    network->report(true);
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(coordinator->retryDelay(), 2.0);
    ASSERT_TRUE(waitUntil([&] { return std::any_of(analytics.events.cbegin(), analytics.events.cend(), isDepth); }));
    const auto depth = std::find_if(analytics.events.cbegin(), analytics.events.cend(), isDepth);
    EXPECT_EQ(depth->second.value(u"total"_s), NativeAnalyticsValue::count(2));
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    EXPECT_EQ(std::count_if(analytics.events.cbegin(), analytics.events.cend(), isDepth), 1);
}

TEST_F(NetworkTest, WithAnEmptyOutboxTheReturnSendsNoEvent)
{
    make().start();
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    network->report(false);
    network->report(true);
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(analytics.events.isEmpty());
}

TEST_F(NetworkTest, ARevisionSignalChecksOnlyAnOpenCloudScript)
{
    make();
    saveRecord(documentId, 1);
    coordinator->receive(NativeRevisionSignal{documentId, 2});
    QCoreApplication::processEvents();
    EXPECT_TRUE(api->revisionCalls.isEmpty());

    openCloudScript(script());
    coordinator->receive(NativeRevisionSignal{documentId, 2});
    EXPECT_TRUE(waitUntil([&] { return api->revisionCalls.size() + api->rowCalls > 0; }));
}

TEST_F(NetworkTest, OnConnectingWhatWaitsGoesUpBeforeTheCheck)
{
    make();
    openCloudScript(script());
    queueSave(documentId);
    int savesWhenChecked = -1;
    api->onSave = [&] { EXPECT_TRUE(api->revisionCalls.isEmpty()); };
    coordinator->checkOpenScripts();
    // The pass lands the save; only then does the check ask the service.
    ASSERT_TRUE(waitUntil([&] {
        if (!api->revisionCalls.isEmpty() && savesWhenChecked < 0)
            savesWhenChecked = int(api->saves.size());
        return !api->revisionCalls.isEmpty();
    }));
    EXPECT_EQ(savesWhenChecked, 1);
}

TEST_F(NetworkTest, TheTimedCheckAsksAtMostEveryTwoMinutesWhileLive)
{
    make();
    saveRecord(documentId, 1);
    // The service has nothing newer than this computer.
    NativeCloudRow row;
    row.id = documentId;
    row.revision = 1;
    api->rows.insert(documentId, row);
    ScreenplayDocument* document = openCloudScript(script());
    coordinator->start();
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));

    // Inactive (no key window): ticks check nothing.
    clock->advance(12);
    EXPECT_EQ(coordinator->timedChecks(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(api->revisionCalls.isEmpty());

    presenter.frontmost = document;
    clock->advance(12);
    EXPECT_EQ(coordinator->timedChecks(), 2);
    EXPECT_TRUE(waitUntil([&] { return api->revisionCalls.size() == 1; }));
    // The live channel runs (signed in, a token, a cloud script open) but never connects: every tick checks.
    EXPECT_TRUE(coordinator->wantsLiveUpdates());
    EXPECT_TRUE(coordinator->live().isRunning());
    clock->advance(12);
    EXPECT_EQ(coordinator->timedChecks(), 3);
}

TEST_F(NetworkTest, LiveUpdatesRunOnlyWhenStartedSignedInWithATokenAndSomethingToFollow)
{
    make();
    openCloudScript(script());
    EXPECT_FALSE(coordinator->wantsLiveUpdates());
    coordinator->start();
    EXPECT_TRUE(coordinator->wantsLiveUpdates());
    coordinator->updateLive();
    EXPECT_TRUE(coordinator->live().isRunning());

    credentials->setToken(std::nullopt);
    coordinator->updateLive();
    EXPECT_FALSE(coordinator->live().isRunning());
    EXPECT_EQ(coordinator->live().state(), NativeCloudLiveUpdates::State::polling);
}

TEST_F(NetworkTest, WithoutALiveSourceTheChannelRunsAndHearsNothing)
{
    auto deps = dependencies();
    deps.liveSource = nullptr;
    coordinator = std::make_unique<NativeCloudSyncCoordinator>(deps);
    openCloudScript(script());
    coordinator->start();
    coordinator->updateLive();
    EXPECT_TRUE(coordinator->live().isRunning());
    clock->advance(600);
    EXPECT_TRUE(coordinator->live().isRunning());

    credentials->setToken(std::nullopt);
    coordinator->updateLive();
    EXPECT_FALSE(coordinator->live().isRunning());
}

TEST_F(NetworkTest, ForgettingIdleSyncsKeepsThoseWithAWindowOrWaitingSaves)
{
    make();
    queueSave(u"waiting"_s);
    coordinator->sync(u"idle"_s);
    openCloudScript(script(u"shown"_s));
    // The waiting save cannot go up: the service is out of reach.
    api->saveAnswers.append(std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError})));
    coordinator->replay();
    EXPECT_TRUE(waitUntil([&] { return !coordinator->isReplaying(); }));
    EXPECT_FALSE(coordinator->syncs().contains(u"idle"_s));
    EXPECT_TRUE(coordinator->syncs().contains(u"shown"_s));
    EXPECT_TRUE(coordinator->syncs().contains(u"waiting"_s));
    EXPECT_TRUE(waitUntil([&] { return coordinator->queueDepth() == 1; }));
}

} // namespace
