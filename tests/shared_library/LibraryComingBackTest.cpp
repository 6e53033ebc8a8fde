// The writer's return to the application, as the desktop tells it, through the application's observers: the
// first activation after launch counts as a return, so a writer who comes back within 5 s of it sees the
// list as it was, and the cycle keeps running for every other request meanwhile.
#include "LibraryTestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class NoSignal final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void sharedLibraryChanged();
};

void tellState(Qt::ApplicationState state)
{
    Q_EMIT qGuiApp->applicationStateChanged(state);
}

} // namespace

TEST(LibraryComingBack, AReturnWithinFiveSecondsOfLaunchIsIgnoredAndTheCycleStillRuns)
{
    ASSERT_NE(qGuiApp, nullptr);
    LibraryWorld world;
    NoSignal signal;
    NativeSharedLibrary::Dependencies deps = world.dependencies();
    deps.environment = NativeSharedLibraryEnvironment::observing(&signal, nullptr);
    NativeSharedLibrary library(deps);
    const auto settled = [&] { return waitUntil([&] { return !library.isRunning(); }); };

    // Launch: the first activation always proceeds.
    tellState(Qt::ApplicationActive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.api->listings, 1);
    ASSERT_TRUE(library.lastReturn());
    EXPECT_EQ(*library.lastReturn(), world.clock->now());

    // The cloud library resumes the cycle at the end of its listings; those passes do not move the return.
    world.clock->advance(3);
    library.resume();
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.api->listings, 2);

    // Meanwhile a script is shared with the writer, who leaves and comes back 4.1 s after launch: ignored.
    world.api->listing = NativeSharedLibraryListing{{libraryRow(QStringLiteral("shared"))}, {true}, {}};
    world.clock->advance(1.1);
    tellState(Qt::ApplicationInactive);
    tellState(Qt::ApplicationActive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.api->listings, 2);
    EXPECT_TRUE(library.entries().isEmpty());
    EXPECT_FALSE(library.isStopped());
    EXPECT_EQ(library.lastReturn()->msecsTo(world.clock->now()), 4100);

    // 5.0 s after launch the return counts and lists the script.
    world.clock->advance(0.9);
    tellState(Qt::ApplicationInactive);
    tellState(Qt::ApplicationActive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.api->listings, 3);
    ASSERT_EQ(library.entries().size(), 1);
    EXPECT_EQ(library.entries()[0].id, QStringLiteral("shared"));
    EXPECT_EQ(*library.lastReturn(), world.clock->now());
}

TEST(LibraryComingBack, ARequestDuringAnIgnoredReturnStillRuns)
{
    // An ignored return leaves the cycle as it was: a refresh asked for right after it still lists.
    LibraryWorld world;
    NativeSharedLibrary& library = world.make();
    library.cameBack();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
    world.clock->advance(1);
    library.cameBack();
    EXPECT_FALSE(library.isRunning());
    library.refresh();
    ASSERT_TRUE(waitUntil([&] { return !library.isRunning(); }));
    EXPECT_EQ(world.api->listings, 2);
    EXPECT_EQ(library.fetches(), 2);
}

#include "LibraryComingBackTest.moc"
