// The application launched while the service cannot be reached, as after a crash on a train: once the service
// answers again and the cloud library lists (the writer's Try Again), the account key on this computer unlocks
// the scripts without the writer leaving the application first.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "library/LibraryWindow.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

constexpr int ListingWait = 30'000;
using Kind = NativeEncryptionController::Status::Kind;

TEST(AssemblyOfflineLaunch, TheScriptsUnlockOnceTheLibraryListsAgain)
{
    QTemporaryDir data;
    ReferenceService service({data.filePath(u"service.sqlite"_s), true});
    ApplicationAssembly assembly({&service, u"ada@example.org"_s, true, 4127});
    // An earlier launch kept the writer's identity; this one starts while the service is down.
    ASSERT_TRUE(launchWhileTheServiceIsDown(service, assembly, u"ada@example.org"_s));
    // The calls that could not reach the service are kept in the assembly's support log, the one the
    // diagnostics report and crash reports read.
    const QList<NativeSupportLog::Entry> failures = AppTest::objects().supportLog().entries();
    EXPECT_TRUE(std::ranges::any_of(
        failures, [](const NativeSupportLog::Entry& entry) { return entry.errorName == u"URLError"_s; }))
        << failures.size() << " entries";
    NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library && library->isVisible());

    service.startAgain();
    CloudDocumentLibrary& cloud = AppTest::objects().cloudSync().cloudLibrary();
    cloud.refresh();

    EXPECT_TRUE(QTest::qWaitFor([&] { return cloud.state().kind == CloudLibraryState::Kind::loaded; }, ListingWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return encryption.status().is(Kind::unlocked); }, ListingWait))
        << int(encryption.status().kind);
    library->grab().save(QwTest::artifactDir() + u"/offline-launch-library.png"_s);
}

} // namespace
