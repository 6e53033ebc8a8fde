// The application as main assembles it, with fakes only at its edges: what the edges see of a launch.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAccount.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "app/QuirewellMenuCommands.h"
#include "library/LibraryWindow.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>

#include <QTest>

#include <gtest/gtest.h>

#include <malloc.h>

using namespace Qt::StringLiterals;

// One launch a process: the application's services live until the process ends.
TEST(ApplicationAssemblyTest, ALaunchSendsAppOpenedWithTheCommonProperties)
{
    ApplicationAssembly assembly({});

    assembly.launch();

    const auto opened = assembly.analytics().named(u"app_opened"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().properties.value(u"app_environment"_s), u"development"_s);
    EXPECT_EQ(opened.first().properties.value(u"surface"_s), u"macos_native"_s);
}

TEST(ApplicationAssemblyTest, WithoutConsentNothingReachesTheTransport)
{
    ApplicationAssembly::Edges edges;
    edges.analyticsConsent = false;
    ApplicationAssembly assembly(edges);

    assembly.launch();

    EXPECT_TRUE(assembly.analytics().events().isEmpty());
}

TEST(ApplicationAssemblyTest, AWriterSignedInAtTheServiceIsSignedInAfterTheLaunch)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});

    assembly.launch();

    NativeAccessController& access = AppTest::objects().account().controller();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return access.hasCompletedInitialRestore() && AppTest::objects().account().isSignedIn(); }, 20000));
    EXPECT_FALSE(assembly.userId().isEmpty());
}

// The account's identity check is still at the service when the application goes. Its answer, when it
// comes, resumes the client's call after the account that made it is gone: the call must not read the gone
// client (blocks freed from the application's teardown on are overwritten, so such a read finds garbage).
TEST(ApplicationAssemblyTest, AnAccountCheckStillAtTheServiceWhenTheApplicationGoesEndsWithoutIt)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    // The application's support log outlives its assembly: the crash reports, which stay for the process,
    // keep it for their reports.
    NativeSupportLog* log = nullptr;
    {
        ApplicationAssembly assembly({&service, u"ada@example.org"_s});
        // No identity kept by an earlier launch: this launch asks the service for it.
        QFile::remove(NativeAccountIdentityStore::defaultPath());
        service.addFault({.method = "GET", .path = "/api/account/me", .status = 503, .hold = true});
        assembly.launch();
        log = &AppTest::objects().supportLog();
        ASSERT_EQ(service.waitForHeld(1), QStringList{u"GET /api/account/me"_s});
        mallopt(M_PERTURB, 0xa5);
    }
    const QDateTime released = QDateTime::currentDateTimeUtc();

    ASSERT_EQ(service.release(), 1);

    // The check fails with the service's answer, which the support log keeps.
    const auto logged = [&] {
        const QList<NativeSupportLog::Entry> entries = log->entries();
        return !entries.isEmpty() && entries.constLast().at >= released;
    };
    const bool arrived = QTest::qWaitFor(logged, 20000);
    mallopt(M_PERTURB, 0);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(log->entries().constLast().status, 503);
}

namespace {

QList<ScreenplayDocumentWindow*> openScriptWindows()
{
    QList<ScreenplayDocumentWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<ScreenplayDocumentWindow*>(widget); window && window->isVisible())
            windows.append(window);
    return windows;
}

} // namespace

TEST(ApplicationAssemblyTest, ClosingTheLastScriptBringsTheLibraryBackAndClosingTheLibraryQuits)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    LibraryWindow& library = app.libraryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library));

    app.menuCommands().action(u"newScreenplay"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return openScriptWindows().size() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isVisible(); }));
    ScreenplayDocumentWindow* script = openScriptWindows().constFirst();

    script->close();

    ASSERT_TRUE(QTest::qWaitFor([&] { return library.isVisible(); }));
    EXPECT_TRUE(openScriptWindows().isEmpty());
    QTest::qWait(0);
    EXPECT_EQ(assembly.quitRequests(), 0) << "closing the last script is no quit";
    EXPECT_TRUE(library.grab().save(QwTest::artifactDir() + u"/library-after-last-script-closed.png"_s));

    library.close();

    EXPECT_TRUE(QTest::qWaitFor([&] { return assembly.quitRequests() == 1; }));
}
