// Signing out through the application, from each place that offers it: the session ends at the service
// (POST /api/auth/sign-out, once), and only then does the token leave the keyring.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "service/NativeAccessController.h"

#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts by adding the true or false of each match as 1 or 0, so a log of two GETs and one POST to
// the sign-out path gives 1. It sees what the log has held since it was last cleared, which is why
// both tests call clearLog() just before they sign out.
qsizetype signOuts(ReferenceService& service)
{
    qsizetype count = 0;
    for (const auto& request : service.requestLog())
        count += request.method == "POST" && request.path == "/api/auth/sign-out";
    return count;
}

// Whether the service still takes the token.
int accountStatus(ReferenceService& service, const QString& token)
{
    return service.sendJson("GET", "/api/account/me", {}, token).status;
}

// Polled after launch. Both halves are needed: a test goes on only once the first restore is over
// and has ended with an account signed in.
bool signedIn()
{
    NativeAccessController& access = AppTest::objects().account().controller();
    return access.hasCompletedInitialRestore() && AppTest::objects().account().isSignedIn();
}

} // namespace

TEST(AssemblySignOutTest, TheLibraryWindowsSignOutEndsTheSessionAtTheService)
{
    // Declared before the assembly, which is given its address, so that it is destroyed after it.
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor(signedIn, 20'000));
    // Gives the 401 further down its meaning: the service took this token until the sign-out.
    ASSERT_EQ(accountStatus(service, assembly.token()), 200);
    LibraryWindow& window = app.libraryWindow();
    window.show();
    window.view().select(LibrarySource::cloud());
    CloudLibraryView& pane = *window.view().cloudPane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.signOutButton()->isVisible(); }, 20'000));
    service.clearLog();

    pane.signOutButton()->click();

    // The click's effects are awaited one by one, first the request at the service, then the
    // token's removal, then the pane back at connect. This wait is content with one request or
    // more; the exact count is checked after the others, when a second request would also have
    // been logged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signOuts(service) >= 1; }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AppTest::objects().account().loadSessionToken(); }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.shows() == CloudLibraryView::Shows::connect; }, 20'000));
    EXPECT_EQ(accountStatus(service, assembly.token()), 401);
    EXPECT_EQ(signOuts(service), 1);
    EXPECT_FALSE(AppTest::objects().account().controller().signedInAccount().has_value());
    window.grab().save(QDir(QwTest::artifactDir()).filePath(u"library-window-signed-out.png"_s));
}

TEST(AssemblySignOutTest, TheAccountSettingsSignOutEndsTheSessionAtTheService)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor(signedIn, 20'000));
    // Drops what launching and restoring the session logged, so the count below starts from zero.
    service.clearLog();

    // What the Account pane's "Sign Out" button is connected to.
    AppTest::objects().account().controller().signOut();

    ASSERT_TRUE(QTest::qWaitFor([&] { return signOuts(service) >= 1; }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AppTest::objects().account().loadSessionToken(); }, 20'000));
    EXPECT_EQ(accountStatus(service, assembly.token()), 401);
    EXPECT_EQ(signOuts(service), 1);
}
