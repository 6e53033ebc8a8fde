// Setup as a writer goes through it, against the reference service: the sheet offered at refresh, a
// recovery key, its last four characters, the done screen.
#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionSetupView.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "crypto_screens/RecoveryKeyView.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeKeychain.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using Stage = NativeEncryptionController::SetupStage;

// Runs a real controller against the reference service, with credentials, keychain and clock held
// in memory, so a test drives widgets and judges the outcome from the controller and the service's
// request log. The controller holds plain pointers to members declared above it, and its identity
// callback reaches back into the fixture.
class EncryptionSetupEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored before the controller is built, so its first refresh already finds a signed-in
        // writer.
        credentials->storeSessionToken(writer.token);
        NativeEncryptionController::Services services;
        services.api =
            std::make_shared<NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{&log});
        services.credentials = credentials;
        services.clock = &clock;
        services.keychain = keychain;
        services.keyStoreService = QStringLiteral("quirewell.screens.tests");
        services.identity = [this] {
            return std::optional<NativeEncryptionController::Identity>({writer.userId, "writer@example.com"});
        };
        controller = std::make_unique<NativeEncryptionController>(std::move(services));
        window.resize(900, 640);
        window.show();
    }

    // Dropped here, while the clock, service and log it points to are still whole. The presenter
    // is local to the test body and has gone by now.
    void TearDown() override { controller.reset(); }

    ManualClock clock;
    ReferenceService service;
    // Signs in while the members are being initialised, so the service has to be declared above
    // it.
    ReferenceService::Account writer = service.signIn(QStringLiteral("writer@example.com"));
    NativeSupportLog log{nullptr};
    std::shared_ptr<MemoryKeychain> keyring = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(keyring);
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::unique_ptr<NativeEncryptionController> controller;
    QMainWindow window;
};

TEST_F(EncryptionSetupEndToEnd, aRecoveryKeyConfirmedByItsLastFourFinishesSetup)
{
    // In place before the refresh, so the sheet that the refresh asks for is already open on the
    // lines below.
    NativeEncryptionSheetPresenter presenter(*controller, &window);

    waitForTask(controller->refresh());

    ASSERT_EQ(controller->status(),
              NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::needsSetup));
    // A guarded pointer: the sheet may delete itself after closing, and this then turns null
    // instead of dangling.
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    auto* choice = qobject_cast<EncryptionSetupChoice*>(sheet->screen());
    ASSERT_TRUE(choice);
    QTest::mouseClick(choice->saveRecoveryKeyButton(), Qt::LeftButton);

    auto* recovery = qobject_cast<RecoveryKeyView*>(sheet->screen());
    ASSERT_TRUE(recovery);
    // Copied out now, because the done screen later takes this view's place in the sheet.
    const QString key = recovery->recoveryKey();
    QTest::keyClicks(recovery->lastFourField(), "0000");
    QTest::mouseClick(recovery->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(recovery->errorText()->isVisible());
    EXPECT_EQ(recovery->errorText()->message(), "Those aren't the last four characters of your recovery key.");
    recovery->lastFourField()->clear();
    // Typed in lower case on purpose: a key ending in M9XA must also accept m9xa.
    QTest::keyClicks(recovery->lastFourField(), key.right(4).toLower());
    // Return twice in quick succession: one confirmation, one enrolment.
    QTest::keyClick(recovery->lastFourField(), Qt::Key_Return);
    QTest::keyClick(recovery->lastFourField(), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->setupStage().kind == Stage::Kind::done; }, 10000));
    EXPECT_EQ(controller->setupStage(), Stage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
    // Waited for separately, so the test does not need the stage and the account to change in the
    // same turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->hasRecoveryKey(); }, 10000));
    int enrolments = 0;
    // Each comparison adds 0 or 1, so the sum counts enrolment requests. A second Return that got
    // through would make it 2.
    for (const auto& request : service.requestLog())
        enrolments += request.method == "POST" && request.path == "/api/encryption/account";
    EXPECT_EQ(enrolments, 1);
    auto* done = qobject_cast<EncryptionDoneView*>(sheet->screen());
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->isKeychainVariant());
    sheet->adjustSize();
    sheet->grab().save(QwTest::artifactDir() + "/encryption-setup-end-to-end-done.png");

    QTest::mouseClick(done->doneButton(), Qt::LeftButton);

    EXPECT_FALSE(controller->sheet());
    // Done also puts the stage back to the choice, so a later setup does not open on the old done
    // screen.
    EXPECT_EQ(controller->setupStage(), Stage::choose());
    // One turn of the event loop lets a deferred deletion happen. The next check accepts a deleted
    // sheet as well as a hidden one.
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}
