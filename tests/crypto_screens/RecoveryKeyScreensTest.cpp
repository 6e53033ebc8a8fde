// The recovery key, done and setup screens over a controller whose published values the tests set.
#include "ScreenTestSupport.h"

#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionSetupView.h"
#include "crypto_screens/RecoveryKeyView.h"
#include "crypto_screens/SupportCodeLine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ScreenTest;
using Stage = NativeEncryptionController::SetupStage;
using MethodKind = NativeEncryptionAccount::Method::Kind;
using StatusKind = NativeEncryptionController::Status::Kind;

// Each test gets a controller of its own from a new Fixture. Members are initialised in the order
// they are declared, so fixture has to stay first: the two references below are bound to objects
// it owns.
class RecoveryKeyScreen : public ::testing::Test {
protected:
    Fixture fixture;
    NativeEncryptionController& controller = *fixture.controller;
    NativeEncryptionControllerTesting& testing = *fixture.testing;
};

// Only the number of letters and digits decides whether Continue is enabled, not whether they
// match the key: "ab12" enables it although the key ends in P0SY. Other characters are skipped in
// the count, so "sy-0 p" counts as s, y, 0, p and passes, while the five of "p0sya" are one too
// many.
TEST_F(RecoveryKeyScreen, continueWaitsForFourLettersOrDigitsWhateverElseIsTyped)
{
    const struct {
        const char* typed;
        bool enabled;
    } rows[] = {
        {"p0", false},    {"p0sy", true}, {"P0S", false}, {"p0sya", false},
        {"sy-0 p", true}, {"  ", false},  {"ab12", true}, {"o-i l1", true},
    };
    RecoveryKeyView view(controller, key, false);

    for (const auto& row : rows) {
        view.lastFourField()->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(view.continueButton()->isEnabled(), row.enabled) << row.typed;
    }
}

// Back is offered during setup only while no account key is held. The replacing flow shows Cancel
// instead, and does so with the key still held from the step before, so the flow decides there and
// not the key.
TEST_F(RecoveryKeyScreen, theLeadingButtonFollowsTheFlowAndTheKeyHeld)
{
    RecoveryKeyView setup(controller, key, false);
    setup.show();
    EXPECT_EQ(setup.header()->titleLabel()->text(), "Your recovery key");
    EXPECT_EQ(
        setup.header()->messageLabel()->text(),
        "Keep it somewhere safe, away from this computer. It's how you get back in if you ever lose your devices.");
    EXPECT_TRUE(setup.leadingButton()->isVisible());
    EXPECT_EQ(setup.leadingButton()->text(), "Back");
    EXPECT_EQ(setup.keyLabel()->text(), key);
    EXPECT_EQ(setup.keyLabel()->accessibleName(), "Recovery key " + key);
    snapshot(setup, "recovery-key-setup");

    // The key goes straight into the controller's member, while the status goes through a setter
    // that notifies. Setting the status last means the visible view looks again when the key is
    // already there.
    testing.setHoldsAccountKey(true);
    testing.setStatus(StatusKind::unlocked);
    EXPECT_FALSE(setup.leadingButton()->isVisible());
    snapshot(setup, "recovery-key-setup-key-held");

    RecoveryKeyView replacing(controller, key, true);
    replacing.show();
    EXPECT_EQ(replacing.header()->titleLabel()->text(), "Your new recovery key");
    EXPECT_TRUE(replacing.leadingButton()->isVisible());
    EXPECT_EQ(replacing.leadingButton()->text(), "Cancel");
    snapshot(replacing, "recovery-key-replacing");
}

// Two characters leave Continue disabled, yet Return in the field still puts the question to the
// controller, and its mismatch message is what the view shows. The stage and the typed text
// survive, so the writer can go on typing.
TEST_F(RecoveryKeyScreen, returnWithTooFewCharactersStillAsksAndTheControllersAnswerShows)
{
    // The pending recovery gives the controller a key to compare the typed characters with, and
    // the stage is the one it should still be in after the mismatch.
    testing.setPending(key);
    testing.setStage(Stage::showing(key));
    RecoveryKeyView view(controller, key, false);
    view.show();
    view.lastFourField()->setFocus();

    QTest::keyClicks(view.lastFourField(), "p0");
    QTest::keyClick(view.lastFourField(), Qt::Key_Return);

    EXPECT_TRUE(view.errorText()->isVisible());
    EXPECT_EQ(view.errorText()->message(), "Those aren't the last four characters of your recovery key.");
    EXPECT_EQ(view.lastFourField()->text(), "p0");
    EXPECT_EQ(controller.setupStage(), Stage::showing(key));
    EXPECT_FALSE(view.isConfirming());
    snapshot(view, "recovery-key-mismatch");
}

// The four characters typed first would enable Continue by themselves, so its being disabled
// afterwards comes from the working state. Return is tried as well because it doesn't depend on
// the button, as the mismatch test shows.
TEST_F(RecoveryKeyScreen, whileWorkingTheIndicatorShowsAndNothingCanConfirm)
{
    testing.setPending(key);
    RecoveryKeyView view(controller, key, false);
    view.show();
    view.lastFourField()->setText("p0sy");

    testing.setWorking(true);

    EXPECT_TRUE(view.progress()->isVisible());
    EXPECT_FALSE(view.continueButton()->isEnabled());
    view.lastFourField()->setFocus();
    QTest::keyClick(view.lastFourField(), Qt::Key_Return);
    EXPECT_FALSE(controller.errorMessage());
    snapshot(view, "recovery-key-working");
}

// Typing and an error both come after the click, so "Copied" has to outlast later updates of the
// view. The support code is set along with the message, and the error text must carry both.
TEST_F(RecoveryKeyScreen, copyPutsTheKeyWithItsHyphensOnTheClipboardAndSaysSoForGood)
{
    RecoveryKeyView view(controller, key, false);

    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    view.lastFourField()->setText("p0sy");
    testing.setError(QStringLiteral("Quirewell Cloud returned HTTP 503."), QStringLiteral("7K2QF-M9XWA"));

    EXPECT_EQ(QGuiApplication::clipboard()->text(), key);
    EXPECT_EQ(view.copyButton()->text(), "Copied");
    EXPECT_TRUE(view.errorText()->supportCodeLine()->code());
    snapshot(view, "recovery-key-copied-error");
}

TEST_F(RecoveryKeyScreen, saveAndPrintGetTheKeyAndTheWritersAddressOrNone)
{
    // The recorded actions append to this list by reference, so it is declared before the view and
    // outlives it.
    QStringList calls;
    RecoveryKeyView view(controller, key, false);
    // Builds an action that notes its own name, the key and the address it was given. The name is
    // captured by value because the argument is gone by the time a button is clicked.
    const auto record = [&](const QString& what) {
        return [&calls, what](const QString& recoveryKey, const QString& email, QWidget*) {
            calls << what + ' ' + recoveryKey + ' ' + email;
        };
    };
    view.setKitActions({record("save"), record("print")});

    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    // The identity is taken away between the two clicks, so the address has to be looked up at
    // each click and not when the view is made. Without an identity the address is empty, which
    // leaves the second entry ending in the space after the key.
    testing.setIdentity(std::nullopt);
    QTest::mouseClick(view.printButton(), Qt::LeftButton);

    EXPECT_EQ(calls, (QStringList{"save " + key + " writer@example.com", "print " + key + " "}));
}

TEST_F(RecoveryKeyScreen, backClearsTheErrorForgetsTheKeyAndReturnsToTheChoice)
{
    // Pending key, stage and error are in place before the setup view is made, so it has to open
    // on the key screen from the controller's present values, without waiting for a change.
    testing.setPending(key);
    testing.setStage(Stage::showing(key));
    testing.setError(QStringLiteral("Those aren't the last four characters of your recovery key."));
    EncryptionSetupView setup(controller);
    setup.setCanSynchronize([] { return false; });
    setup.show();
    auto* shown = qobject_cast<RecoveryKeyView*>(setup.current());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isReplacing());

    QTest::mouseClick(shown->leadingButton(), Qt::LeftButton);

    EXPECT_FALSE(controller.errorMessage());
    EXPECT_FALSE(controller.pendingRecoveryKey());
    EXPECT_EQ(controller.setupStage(), Stage::choose());
    // Going back replaces the screen, so the current one is asked for again and the earlier
    // pointer is not used after the click.
    auto* choice = qobject_cast<EncryptionSetupChoice*>(setup.current());
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->errorText()->isVisible());
}

// ---- Done

struct DoneRow {
    // Also becomes the suffix of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there, without spaces or hyphens.
    const char* name;
    Stage stage;
    bool accountHasRecoveryKey;
    // Whether the message about the keychain is expected; otherwise it is the one about keeping
    // the recovery key.
    bool keychain;
    bool offer;
};

// The fixture base already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DoneScreen : public RecoveryKeyScreen, public ::testing::WithParamInterface<DoneRow> {};

// The offer needs two things at once: a stage that ended with the keychain, and an account with no
// recovery key among its methods. Saving a key from here leads back to the recovery key stage with
// a new pending key, while Done closes the sheet and resets the stage to the choice.
TEST_P(DoneScreen, showsTheVariantOfTheStageAndOffersARecoveryKeyOnlyAfterAKeychainAlone)
{
    const DoneRow& row = GetParam();
    QList<NativeEncryptionAccount::Method> methods{method("m1", "icloud")};
    if (row.accountHasRecoveryKey)
        methods << method("m2", "recovery-key");
    testing.setAccount(account(methods));
    testing.setStage(row.stage);
    // An open sheet gives the Done click something to close; without it the check for no sheet
    // would pass whatever the button did.
    testing.setSheet(NativeEncryptionController::Sheet::setup);

    EncryptionDoneView view(controller);
    view.show();

    EXPECT_EQ(view.header()->titleLabel()->text(), "Your scripts are private");
    EXPECT_EQ(view.header()->messageLabel()->text(),
              row.keychain ? "Your key is in iCloud Keychain, so every computer signed in to your Apple Account "
                             "unlocks on its own."
                           : "Keep your recovery key safe. You'll need it to unlock a new device if you can't approve "
                             "it from this computer.");
    EXPECT_EQ(view.offerText()->isVisible(), row.offer);
    EXPECT_EQ(view.saveRecoveryKeyButton()->isVisible(), row.offer);
    EXPECT_TRUE(view.doneButton()->isVisible());
    EXPECT_TRUE(view.doneButton()->isDefault());
    snapshot(view, QStringLiteral("done-") + row.name);

    if (row.offer) {
        QTest::mouseClick(view.saveRecoveryKeyButton(), Qt::LeftButton);
        EXPECT_EQ(controller.setupStage().kind, Stage::Kind::recoveryKey);
        EXPECT_TRUE(controller.pendingRecoveryKey());
    } else {
        QTest::mouseClick(view.doneButton(), Qt::LeftButton);
        EXPECT_FALSE(controller.sheet());
        EXPECT_EQ(controller.setupStage(), Stage::choose());
    }
}

// The first two rows differ only in whether the account has a recovery key, and that alone turns
// the offer off. The last row has a stage that names no method, which falls to the recovery key
// message without an offer.
INSTANTIATE_TEST_SUITE_P(
    Rows, DoneScreen,
    ::testing::Values(DoneRow{"keychainOffer", Stage::done(MethodKind::iCloudKeychain), false, true, true},
                      DoneRow{"keychain", Stage::done(MethodKind::iCloudKeychain), true, true, false},
                      DoneRow{"recoveryKey", Stage::done(MethodKind::recoveryKey), true, false, false},
                      DoneRow{"passkey", Stage::done(MethodKind::passkey), false, false, false},
                      DoneRow{"choose", Stage::choose(), false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Setup choice

TEST_F(RecoveryKeyScreen, withoutSynchronisingTheRecoveryKeyIsTheOneChoiceAndAnswersReturn)
{
    EncryptionSetupView setup(controller);
    // The answer is fixed by the test so that the result doesn't depend on the keyring of the
    // machine it runs on.
    setup.setCanSynchronize([] { return false; });
    auto* choice = qobject_cast<EncryptionSetupChoice*>(setup.current());
    ASSERT_TRUE(choice);
    // A child widget counts as visible only once its window is shown, so this comes before the
    // visibility checks.
    setup.show();

    EXPECT_FALSE(choice->iCloudRow()->isVisible());
    EXPECT_TRUE(choice->recoveryKeyRow()->isVisible());
    EXPECT_FALSE(choice->keychainButton()->isVisible());
    EXPECT_TRUE(choice->saveRecoveryKeyButton()->isDefault());
    EXPECT_FALSE(choice->errorText()->isVisible());
    snapshot(setup, "setup-choose");

    QTest::mouseClick(choice->saveRecoveryKeyButton(), Qt::LeftButton);

    auto* shown = qobject_cast<RecoveryKeyView*>(setup.current());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->recoveryKey(), controller.pendingRecoveryKey());
    // Seven groups of four characters with six hyphens between them: 28 + 6 = 34.
    EXPECT_EQ(shown->recoveryKey().size(), 34);
    EXPECT_FALSE(shown->isReplacing());
}

TEST_F(RecoveryKeyScreen, whereTheKeyringSynchronisesTheKeychainComesFirstAndIsTheDefault)
{
    EncryptionSetupView setup(controller);
    setup.setCanSynchronize([] { return true; });
    auto* choice = qobject_cast<EncryptionSetupChoice*>(setup.current());
    ASSERT_TRUE(choice);
    setup.show();

    EXPECT_TRUE(choice->iCloudRow()->isVisible());
    // Positions are compared, not fixed numbers, so fonts and styles may differ. The keychain row
    // is above the recovery key row, while the default button stands to the right of the other
    // one.
    EXPECT_LT(choice->iCloudRow()->y(), choice->recoveryKeyRow()->y());
    EXPECT_TRUE(choice->keychainButton()->isVisible());
    EXPECT_TRUE(choice->keychainButton()->isDefault());
    EXPECT_FALSE(choice->saveRecoveryKeyButton()->isDefault());
    EXPECT_LT(choice->saveRecoveryKeyButton()->x(), choice->keychainButton()->x());
    snapshot(setup, "setup-choose-keychain");
}

// The same screen object goes through working and then failing, so the progress indicator must
// also disappear again. The error is set with no support code, and its line for the code must then
// stay hidden.
TEST_F(RecoveryKeyScreen, whileWorkingTheChoiceDisablesItsButtonsAndAnErrorShowsWithoutItsCode)
{
    EncryptionSetupView setup(controller);
    setup.setCanSynchronize([] { return true; });
    auto* choice = qobject_cast<EncryptionSetupChoice*>(setup.current());
    ASSERT_TRUE(choice);
    setup.show();

    testing.setWorking(true);
    EXPECT_TRUE(choice->progress()->isVisible());
    EXPECT_FALSE(choice->saveRecoveryKeyButton()->isEnabled());
    EXPECT_FALSE(choice->keychainButton()->isEnabled());
    snapshot(setup, "setup-choose-working");

    testing.setWorking(false);
    testing.setError(QStringLiteral("Quirewell couldn't make a recovery key. Try again."));
    EXPECT_FALSE(choice->progress()->isVisible());
    EXPECT_TRUE(choice->errorText()->isVisible());
    EXPECT_FALSE(choice->errorText()->supportCodeLine()->isVisible());
    snapshot(setup, "setup-choose-error");
}

// One setup view follows the controller through three stages and back to the choice. It is never
// shown, so the swap can't depend on visibility, and the current screen is fetched anew after each
// change.
TEST_F(RecoveryKeyScreen, theStageSwapsTheSetupScreenInPlace)
{
    EncryptionSetupView setup(controller);
    setup.setCanSynchronize([] { return false; });

    testing.setPending(key);
    testing.setStage(Stage::showing(key));
    EXPECT_TRUE(qobject_cast<RecoveryKeyView*>(setup.current()));
    testing.setStage(Stage::done(MethodKind::recoveryKey));
    EXPECT_TRUE(qobject_cast<EncryptionDoneView*>(setup.current()));
    testing.setStage(Stage::choose());
    EXPECT_TRUE(qobject_cast<EncryptionSetupChoice*>(setup.current()));
}
