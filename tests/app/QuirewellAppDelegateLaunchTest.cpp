/*
 * Drives the application delegate through launch, sign-out, focus changes and termination, and
 * compares what it does with a log of call names kept by recording fakes. The launch session,
 * watchdog and crash reporting are the real classes over a fake client and a hand-moved clock; the
 * fixture passes them in beside the faked services. Because the log is an ordered list, a step
 * that moves, repeats or goes missing fails the comparison. Tests that look at what follows launch
 * clear the log first.
 */
#include "app/NativeCrashReporting.h"
#include "app/NativeLaunchSession.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/QuirewellAppDelegate.h"
#include "platform/Defaults.h"

#include "RecordingCrashReportClient.h"
#include "RecordingServices.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class QuirewellAppDelegateLaunchTest : public ::testing::Test {
protected:
    // The recording client has to be in place before a test launches, or startCalls would have
    // nothing to count. Events already queued are delivered here so they don't arrive in the
    // middle of a test.
    QuirewellAppDelegateLaunchTest()
    {
        crashReporting.setClient(&crashClient);
        QCoreApplication::processEvents();
    }

    QuirewellServices services()
    {
        QuirewellServices base;
        base.launchSession = &launchSession;
        base.watchdog = &watchdog;
        base.crashReporting = &crashReporting;
        return fakes.services(base);
    }

    // Declaration order matters from here down: defaults needs the folder's path, startMSecs reads
    // the clock, the watchdog's callbacks use clock, startMSecs and stalls, and crashReporting
    // takes defaults and the watchdog.
    QTemporaryDir dir;
    Defaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    const qint64 startMSecs = clock.now().toMSecsSinceEpoch();
    QList<NativeMainThreadWatchdog::Event> stalls;
    // The second argument is elapsed time since the fixture was built, in nanoseconds: 2 ms on the
    // manual clock reads as 2,000,000.
    NativeMainThreadWatchdog watchdog{
        clock, [this] { return quint64(clock.now().toMSecsSinceEpoch() - startMSecs) * 1'000'000; },
        [this](const auto& event) { stalls.append(event); }};
    RecordingCrashReportClient crashClient;
    NativeCrashReporting crashReporting{defaults, watchdog};
    NativeLaunchSession launchSession;
    RecordingServices fakes;
};

const QStringList launchOrder = {
    QStringLiteral("keychain.prefetch com.quirewellapp.test session"),
    QStringLiteral("stats.warmUp"),
    QStringLiteral("network.start"),
    QStringLiteral("analytics.configure 1"),
    QStringLiteral("analytics.capture app_opened"),
    QStringLiteral("recovery.start"),
    QStringLiteral("pairing.start"),
    QStringLiteral("listen.followAccount"),
    QStringLiteral("listen.observe"),
    QStringLiteral("cloud.start"),
    QStringLiteral("access.beforeSignOut"),
};

} // namespace

TEST_F(QuirewellAppDelegateLaunchTest, startsCrashReportingThenEveryServiceInOrderInsideTheLaunchOperation)
{
    QuirewellAppDelegate delegate(services(), fakes);
    // Set before launch so the clock jumps while cloud.start runs. The watchdog then sees the
    // launch operation overrun with the work still going on, which gives exactly one stall.
    fakes.onCloudStart = [this] { clock.advance(0.75); }; // the main thread blocks inside the launch

    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(crashClient.startCalls, 1);
    EXPECT_TRUE(watchdog.isRunning());
    EXPECT_EQ(fakes.log, launchOrder);
    // "app_opened" has no property of its own in the event vocabulary.
    EXPECT_EQ(fakes.captured, NativeAnalyticsProperties{});
    ASSERT_EQ(stalls.size(), 1);
    EXPECT_EQ(stalls[0].stall.operation, NativeMainOperation::launch);
    EXPECT_TRUE(stalls[0].stall.stillRunning);
}

TEST_F(QuirewellAppDelegateLaunchTest, withCrashReportsOffEveryStepStillRunsAndNoWatchdogStarts)
{
    // Crash reports and analytics have separate consents, both turned off before launch. Analytics
    // is still configured, but with 0.
    defaults.setBool(QString::fromLatin1(NativeCrashReporting::consentKey), false);
    fakes.analyticsConsent = false;
    QuirewellAppDelegate delegate(services(), fakes);

    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(crashClient.startCalls, 0);
    EXPECT_FALSE(watchdog.isRunning());
    QStringList expected = launchOrder;
    // Index 3 is the configure entry in launchOrder; a step added ahead of it shifts this number.
    expected[3] = QStringLiteral("analytics.configure 0");
    EXPECT_EQ(fakes.log, expected);
}

TEST_F(QuirewellAppDelegateLaunchTest, signOutHookHandsTheUserToTheSharedSignOut)
{
    QuirewellAppDelegate delegate(services(), fakes);
    fakes.sessionToken = QStringLiteral("token");
    delegate.applicationDidFinishLaunching();
    fakes.log.clear();

    // Launch fills in this hook, at the access.beforeSignOut step.
    ASSERT_TRUE(fakes.beforeSignOut);
    QFuture<void> task = fakes.beforeSignOut(QStringLiteral("user-1"));

    EXPECT_EQ(fakes.log, QStringList{QStringLiteral("shared.beginSignOut user-1")});
    EXPECT_FALSE(task.isFinished());
    // The future handed back by the hook stays unfinished until the shared sign-out itself
    // finishes.
    fakes.signOut.start();
    fakes.signOut.finish();
    EXPECT_TRUE(task.isFinished());
    ASSERT_TRUE(fakes.listenToken);
    EXPECT_EQ(fakes.listenToken(), QStringLiteral("token"));
}

TEST_F(QuirewellAppDelegateLaunchTest, windowBecomingKeyHidesTheLibraryOnlyWhileSuppressed)
{
    QuirewellAppDelegate delegate(services(), fakes);
    delegate.applicationDidFinishLaunching();
    fakes.log.clear();

    Q_EMIT qGuiApp->focusWindowChanged(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fakes.log.isEmpty());

    launchSession.setSuppressesAutomaticLibrary(true);
    // Two signals give two hides, so repeated focus changes are not merged.
    Q_EMIT qGuiApp->focusWindowChanged(nullptr);
    Q_EMIT qGuiApp->focusWindowChanged(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(fakes.log, (QStringList{QStringLiteral("host.hideLibrary"), QStringLiteral("host.hideLibrary")}));

    delegate.applicationWillTerminate();
    fakes.log.clear();
    // Suppression is still on, so the missing hide comes from termination and not from the flag.
    Q_EMIT qGuiApp->focusWindowChanged(nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fakes.log.contains(QStringLiteral("host.hideLibrary")));
}

TEST_F(QuirewellAppDelegateLaunchTest, servicesNotBuiltYetArePassedOver)
{
    QuirewellServices partial;
    partial.launchSession = &launchSession;
    partial.watchdog = &watchdog;
    partial.crashReporting = &crashReporting;
    partial.analytics = &fakes;
    QuirewellAppDelegate delegate(partial, fakes);

    delegate.applicationDidFinishLaunching();

    // Services left null are skipped without a log entry, and with no cloud sync set the quit
    // needs no waiting.
    EXPECT_EQ(fakes.log,
              (QStringList{QStringLiteral("analytics.configure 1"), QStringLiteral("analytics.capture app_opened")}));
    EXPECT_EQ(delegate.applicationShouldTerminate(), QuirewellAppDelegate::TerminateReply::now);
}
