// The application as main assembles it, with fakes only at its edges: what the edges see of a launch.
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAccount.h"
#include "service/NativeAccessController.h"
#include "support/ReferenceService.h"

#include <QTest>

#include <gtest/gtest.h>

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
    ApplicationAssembly assembly({.analyticsConsent = false});

    assembly.launch();

    EXPECT_TRUE(assembly.analytics().events().isEmpty());
}

TEST(ApplicationAssemblyTest, AWriterSignedInAtTheServiceIsSignedInAfterTheLaunch)
{
    ReferenceService service;
    ASSERT_TRUE(service.isRunning());
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});

    assembly.launch();

    NativeAccessController& access = QuirewellAccount::shared().controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore() && QuirewellAccount::shared().isSignedIn(); }, 20000));
    EXPECT_FALSE(assembly.userId().isEmpty());
}
