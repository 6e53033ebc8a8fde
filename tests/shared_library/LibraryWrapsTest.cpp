#include "ServiceWorld.h"

#include "shared_keys/NativeWrapRun.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

namespace {

const QString WrappedDoc = QStringLiteral("quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

} // namespace

TEST(LibraryWraps, WrapsSealedAreReportedCappedAndOnlyWhenAny)
{
    const std::vector<std::pair<qint64, std::optional<qint64>>> cases{
        {0, std::nullopt}, {3, 3}, {2'000'000, 1'000'000}};
    for (const auto& [wrapped, count] : cases) {
        RecordingAnalytics analytics;
        NativeWrapRun run;
        run.wrapped = wrapped;

        NativeSharedLibrary::reportWraps(&analytics, run);
        NativeSharedLibrary::reportWraps(nullptr, run);

        if (!count) {
            EXPECT_TRUE(analytics.events.isEmpty()) << wrapped;
            continue;
        }
        ASSERT_EQ(analytics.events.size(), 1) << wrapped;
        EXPECT_EQ(analytics.events[0].first, QStringLiteral("shared_wraps_sealed"));
        EXPECT_EQ(analytics.events[0].second.value(QStringLiteral("count")), NativeAnalyticsValue::count(*count));
    }
}

// Ada's library, shown, loads her identity key at its first pass and wraps her script's key to Ben, who
// was invited and waits: his next listing opens the title.
TEST(LibraryWraps, AShownLibraryWrapsTheKeyToAWaitingMember)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto ben = world.writer(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    world.share(*ada, WrappedDoc, {QStringLiteral("Pilot"), 2, 20});
    world.invite(*ada, WrappedDoc, *ben);
    // Ada's computer keeps the script's snapshot, whose record names Ben.
    ServiceWorld::keep(*ada, WrappedDoc, 1, world.snapshot(*ada, WrappedDoc, {ben->userId()}).first);
    NativeSharedLibrary bens(world.dependencies(*ben));
    waitForTask(bens.refreshNow());
    ASSERT_EQ(bens.entries().size(), 1);
    ASSERT_EQ(bens.entries()[0].state, NativeOpenedShared::Kind::waiting);

    NativeSharedLibrary adas(world.dependencies(*ada));
    adas.setShowing(true);
    ASSERT_TRUE(waitUntil([&] { return !adas.isRunning(); }));
    ASSERT_TRUE(adas.hasIdentity());
    ASSERT_NE(adas.scheduler(), nullptr);
    // A run may end before a listener is added, and a run may wrap nothing: count what the runs sealed.
    ASSERT_TRUE(waitUntil([&] { return !world.analytics.events.isEmpty(); }));
    ASSERT_EQ(world.analytics.events.size(), 1);

    EXPECT_EQ(world.analytics.events[0].second.value(QStringLiteral("count")), NativeAnalyticsValue::count(1));
    waitForTask(bens.refreshNow());
    EXPECT_EQ(bens.entries()[0].state, NativeOpenedShared::Kind::opened);
    EXPECT_EQ(bens.entries()[0].title, QStringLiteral("Pilot"));

    // Hidden, the runs stop.
    adas.setShowing(false);
    EXPECT_EQ(adas.scheduler(), nullptr);
    ServiceWorld::stop(adas);
    ServiceWorld::stop(bens);
}

TEST(LibraryWraps, AHiddenLibraryKeepsTheKeyButMakesNoSchedulerUntilShown)
{
    ServiceWorld world;
    auto ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    world.share(*ada, WrappedDoc, {QStringLiteral("Pilot"), 2, 20});
    NativeSharedLibrary adas(world.dependencies(*ada));

    waitForTask(adas.refreshNow());
    EXPECT_TRUE(adas.hasIdentity());
    EXPECT_EQ(adas.scheduler(), nullptr);

    adas.setShowing(true);
    EXPECT_NE(adas.scheduler(), nullptr);
    ServiceWorld::stop(adas);
    EXPECT_EQ(adas.scheduler(), nullptr);
    EXPECT_FALSE(adas.hasIdentity());
}
