// The unlock screen and the encryption sheet over a controller whose published values the tests set.
#include "ScreenTestSupport.h"

#include "crypto_screens/EncryptionDoneView.h"
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionSetupView.h"
#include "crypto_screens/EncryptionUnlockView.h"
#include "crypto_screens/NativeEncryptionSheet.h"
#include "crypto_screens/PairingCodeText.h"
#include "crypto_screens/RecoveryKeyView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ScreenTest;
using Mode = EncryptionUnlockView::Mode;
using Sheet = NativeEncryptionController::Sheet;
using Stage = NativeEncryptionController::SetupStage;
using StatusKind = NativeEncryptionController::Status::Kind;

// Gives each test a controller in the locked state and a testing handle that sets its published
// values directly. A test sets the account, builds the view, then changes a value or clicks and
// checks what the view shows. No service answer is needed for that, so each state can be reached
// in one call.
class UnlockScreen : public ::testing::Test {
protected:
    // The two references below bind to what this owns, so it must stay declared before them.
    Fixture fixture;
    NativeEncryptionController& controller = *fixture.controller;
    NativeEncryptionControllerTesting& testing = *fixture.testing;

    void SetUp() override { testing.setStatus(StatusKind::locked); }
};

TEST_F(UnlockScreen, theCardOffersApprovalAloneWithoutARecoveryKeyOrPasskey)
{
    // The account does have a method, but not one that unlocks from this card, so approval is left
    // as the only row.
    testing.setAccount(account({method("m1", "icloud")}));
    EncryptionUnlockView view(controller);
    // A child of a window that was never shown reports itself invisible, so without this the
    // checks for hidden controls would pass for the wrong reason.
    view.show();

    EXPECT_FALSE(view.passkeyOption()->isVisible());
    EXPECT_FALSE(view.passkeyDivider()->isVisible());
    EXPECT_TRUE(view.approveOption()->isVisible());
    EXPECT_FALSE(view.recoveryKeyDivider()->isVisible());
    EXPECT_FALSE(view.recoveryKeyOption()->isVisible());
    EXPECT_FALSE(view.otherWaysButton()->isVisible());
    EXPECT_FALSE(view.unlockButton()->isVisible());
    snapshot(view, "unlock-options-approval-only");
}

TEST_F(UnlockScreen, aRecoveryKeyMethodAddsItsOptionAfterApprovalBehindADivider)
{
    testing.setAccount(account({method("m1", "recovery-key")}));
    EncryptionUnlockView view(controller);
    view.show();

    EXPECT_TRUE(view.recoveryKeyDivider()->isVisible());
    EXPECT_TRUE(view.recoveryKeyOption()->isVisible());
    // Order is read from the laid-out positions: a smaller y is higher on the card.
    EXPECT_LT(view.approveOption()->y(), view.recoveryKeyOption()->y());
    snapshot(view, "unlock-options");

    // Set while the view is already showing, so this also checks that the view follows the
    // controller and does not only read it when built.
    testing.setWorking(true);
    EXPECT_FALSE(view.optionsCard()->isEnabled());
    EXPECT_TRUE(view.progress()->isVisible());
    snapshot(view, "unlock-options-working");
}

TEST_F(UnlockScreen, theTypedKeyOutlivesOtherWaysAndReturnSubmitsEvenAnEmptyField)
{
    testing.setAccount(account({method("m1", "recovery-key")}));
    EncryptionUnlockView view(controller);
    view.show();

    QTest::mouseClick(view.recoveryKeyOption(), Qt::LeftButton);
    ASSERT_EQ(view.mode(), Mode::recoveryKey);
    // With nothing typed the button is disabled, yet Return in the field still submits and brings
    // up the controller's message. The two paths differ on purpose here.
    EXPECT_FALSE(view.unlockButton()->isEnabled());
    QTest::keyClick(view.recoveryKeyField(), Qt::Key_Return);
    EXPECT_EQ(controller.errorMessage(), "A recovery key is 28 letters and numbers.");
    EXPECT_TRUE(view.errorText()->isVisible());
    snapshot(view, "unlock-recovery-key-error");

    QTest::keyClicks(view.recoveryKeyField(), "7k2q fm9x");
    // Eight characters are well short of 28, and the button is enabled all the same. It depends on
    // something being typed, while the length is judged on submitting.
    EXPECT_TRUE(view.unlockButton()->isEnabled());
    EXPECT_TRUE(view.unlockButton()->isDefault());
    QTest::mouseClick(view.otherWaysButton(), Qt::LeftButton);
    EXPECT_EQ(view.mode(), Mode::options);
    // Leaving for the other ways clears the error in the controller too, so it cannot reappear
    // when the field comes back.
    EXPECT_FALSE(controller.errorMessage());
    EXPECT_FALSE(view.errorText()->isVisible());
    QTest::mouseClick(view.recoveryKeyOption(), Qt::LeftButton);

    // The text returns exactly as typed, with its space and lower case, not tidied into the key's
    // own form.
    EXPECT_EQ(view.recoveryKeyField()->text(), "7k2q fm9x");
    snapshot(view, "unlock-recovery-key");
}

TEST_F(UnlockScreen, approvalShowsWaitingThenTheCodeThenTheFailureWithStartAgain)
{
    testing.setAccount(account({}));
    // Opened directly in approval mode, and no pairing request exists yet. That is the waiting
    // state: instructions and a waiting line, but no code.
    EncryptionUnlockView view(controller, Mode::approve);
    view.show();

    EXPECT_EQ(view.approveText()->text(),
              "Open Quirewell on a computer or in a browser where your scripts are "
              "unlocked. It will ask you to approve this computer.");
    EXPECT_EQ(view.waitingText()->text(), "Waiting for your other device");
    EXPECT_FALSE(view.codeText()->isVisible());
    EXPECT_TRUE(view.otherWaysButton()->isVisible());
    snapshot(view, "unlock-approve-waiting");

    // The last member is the failure. While it is empty the code is shown, split in the middle as
    // 123 456.
    testing.setPairingRequest(NativeEncryptionController::PairingRequest{"p1", QStringLiteral("123456"), std::nullopt});
    EXPECT_TRUE(view.codeText()->isVisible());
    EXPECT_EQ(view.codeText()->text(), "123 456");
    EXPECT_EQ(view.waitingText()->text(), "Waiting for approval");
    snapshot(view, "unlock-approve-code");

    // The same request again, now with a failure. The failure text decides what is shown: the code
    // and waiting line go, although the request still carries its code.
    testing.setPairingRequest(NativeEncryptionController::PairingRequest{
        "p1", QStringLiteral("123456"),
        QStringLiteral("Your other device declined. Start again if that wasn't meant.")});
    EXPECT_TRUE(view.failureText()->isVisible());
    EXPECT_EQ(view.failureText()->text(), "Your other device declined. Start again if that wasn't meant.");
    EXPECT_TRUE(view.startAgainButton()->isVisible());
    EXPECT_FALSE(view.codeText()->isVisible());
    EXPECT_FALSE(view.waitingText()->isVisible());
    snapshot(view, "unlock-approve-failed");
}

TEST(PairingCodeText, groupsSixCharactersAndLeavesOtherLengths)
{
    EXPECT_EQ(PairingCodeText::grouped("123456"), "123 456");
    EXPECT_EQ(PairingCodeText::grouped("967295"), "967 295");
    // Grouping goes by length alone, so a letter among the digits changes nothing.
    EXPECT_EQ(PairingCodeText::grouped("12a456"), "12a 456");
    // Five and seven characters come back untouched, as does an empty code. Only a length of six
    // is split.
    EXPECT_EQ(PairingCodeText::grouped("12345"), "12345");
    EXPECT_EQ(PairingCodeText::grouped("1234567"), "1234567");
    EXPECT_EQ(PairingCodeText::grouped(""), "");
}

TEST(PairingCodeText, isReadAsCodeAndItsCharactersOneByOne)
{
    // Shown grouped, read ungrouped: a screen reader spells the characters.
    const PairingCodeText text(u"123456"_s);
    EXPECT_EQ(text.text(), u"123 456"_s);
    EXPECT_EQ(text.accessibleName(), u"Code 1 2 3 4 5 6"_s);

    // The second way in: an empty widget given its code later must set both the shown text and the
    // accessible name. Four characters are not grouped but are still spelled out.
    PairingCodeText other;
    other.setCode(u"AB12"_s);
    EXPECT_EQ(other.text(), u"AB12"_s);
    EXPECT_EQ(other.accessibleName(), u"Code A B 1 2"_s);
}

// ---- The sheet

class EncryptionSheet : public UnlockScreen {
protected:
    // Parent of the sheets. Each presenter is a local of its test, so it is gone before this
    // window is destroyed.
    QMainWindow window;

    void SetUp() override
    {
        // Overriding SetUp hides the base one, so it is called by hand. Without it the controller
        // would not start out locked.
        UnlockScreen::SetUp();
        window.resize(900, 640);
        window.show();
    }
};

TEST_F(EncryptionSheet, escapeAndClosingDoNothingUntilTheControllersSheetClears)
{
    testing.setAccount(account({method("m1", "recovery-key")}));
    // Already set when the presenter is built, so the presenter has to look at the current value
    // and not only wait for a change.
    testing.setSheet(Sheet::unlock);
    NativeEncryptionSheetPresenter presenter(controller, &window);
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* unlock = qobject_cast<EncryptionUnlockView*>(sheet->screen());
    ASSERT_TRUE(unlock);
    // Moves off the options first. Among the options Escape means Not Now, which would close the
    // sheet and defeat the check below.
    QTest::mouseClick(unlock->recoveryKeyOption(), Qt::LeftButton);

    QTest::keyClick(unlock->recoveryKeyField(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    // The close request is refused while the controller still has a sheet set. The widget never
    // decides this for itself.
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    snapshot(*sheet, "sheet-unlock");

    // Not Now goes the proper way round: it clears the controller's sheet, and the window closes
    // as a result.
    QTest::mouseClick(unlock->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.sheet());
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST_F(EncryptionSheet, escapeAnswersNotNowAmongTheOptions)
{
    testing.setAccount(account({}));
    testing.setSheet(Sheet::unlock);
    NativeEncryptionSheetPresenter presenter(controller, &window);
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    sheet->activateWindow();

    // Sent to the screen itself in options mode, where Escape has the same effect as pressing Not
    // Now.
    QTest::keyClick(sheet->screen(), Qt::Key_Escape);

    EXPECT_FALSE(controller.sheet());
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

// Every control Tab reaches on the unlock sheet is worked by Return and by Enter, as by Space: the rows are
// buttons of the sheet's own making, and the sheet's other buttons are not auto-default, so Return would
// otherwise do nothing or work Unlock, the sheet's default.
TEST_F(EncryptionSheet, returnAndEnterWorkTheControlTabReaches)
{
    using Request = NativeEncryptionController::PairingRequest;
    // One control and the state it is tested in. The control is looked up through a function
    // because the view does not exist until the loop builds it, and ran tells from the outcome
    // whether the key worked the control.
    struct Case {
        const char* name;
        Mode mode;
        QString typed; // in the recovery-key field
        std::optional<Request> request;
        std::function<QWidget*(EncryptionUnlockView&)> control;
        std::function<bool(EncryptionUnlockView&)> ran;
    };
    // Carries a failure, because Start Again is shown only for a request that failed.
    const Request declined{"p1", QStringLiteral("123456"), QStringLiteral("Your other device declined.")};
    const QList<Case> cases = {
        {"approve-option",
         Mode::options,
         {},
         std::nullopt,
         &EncryptionUnlockView::approveOption,
         [](EncryptionUnlockView& view) { return view.mode() == Mode::approve; }},
        {"recovery-key-option",
         Mode::options,
         {},
         std::nullopt,
         &EncryptionUnlockView::recoveryKeyOption,
         [](EncryptionUnlockView& view) {
             // Choosing the row must also put the cursor in the field, so that the writer can type
             // straight away.
             return view.mode() == Mode::recoveryKey && view.recoveryKeyField()->hasFocus();
         }},
        {"not-now-among-options",
         Mode::options,
         {},
         std::nullopt,
         &EncryptionUnlockView::notNowButton,
         [this](EncryptionUnlockView&) { return !controller.sheet(); }},
        // Unlock is enabled and the sheet's default here: Return on Not Now still closes, and does not unlock.
        {"not-now-beside-a-typed-key", Mode::recoveryKey, QStringLiteral("7k2q fm9x"), std::nullopt,
         &EncryptionUnlockView::notNowButton,
         [this](EncryptionUnlockView&) { return !controller.sheet() && !controller.errorMessage(); }},
        {"other-ways", Mode::recoveryKey, QStringLiteral("7k2q fm9x"), std::nullopt,
         &EncryptionUnlockView::otherWaysButton,
         [](EncryptionUnlockView& view) { return view.mode() == Mode::options; }},
        {"unlock", Mode::recoveryKey, QStringLiteral("7k2q fm9x"), std::nullopt, &EncryptionUnlockView::unlockButton,
         [this](EncryptionUnlockView&) {
             // The typed key has 8 of 28 characters, so this message can come only from an attempt
             // to unlock. It serves as proof that the button ran.
             return controller.errorMessage() == QStringLiteral("A recovery key is 28 letters and numbers.");
         }},
        {"start-again",
         Mode::approve,
         {},
         declined,
         &EncryptionUnlockView::startAgainButton,
         [this](EncryptionUnlockView&) {
             // Either outcome counts as started again: the old request is gone, or another without
             // a failure has replaced it.
             return !controller.pairingRequest() || !controller.pairingRequest()->failure;
         }},
    };
    // Set once for all the cases. Without a recovery-key method the row for it would be hidden and
    // Tab could not reach it.
    testing.setAccount(account({method("m1", "recovery-key")}));

    for (const Case& each : cases) {
        // Seven cases with two keys make fourteen runs. All share one controller, so each run has
        // to leave it as it found it.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Enter is the keypad's key.
            const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            SCOPED_TRACE(std::string(each.name) + (key == Qt::Key_Enter ? " with Enter" : " with Return"));
            testing.setSheet(Sheet::unlock);
            // Built afresh in each run, so focus and mode start from a new sheet.
            NativeEncryptionSheetPresenter presenter(controller, &window);
            QPointer<NativeEncryptionSheet> sheet = presenter.current();
            ASSERT_TRUE(sheet);
            auto* view = qobject_cast<EncryptionUnlockView*>(sheet->screen());
            ASSERT_TRUE(view);
            sheet->activateWindow();
            // Qt reports a focus widget only for the active window, so the Tab loop below depends
            // on this wait.
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            // These three lines bring the new view to the case's starting state before any key is
            // pressed. An empty text or request also overwrites what could remain from earlier.
            view->setMode(each.mode);
            view->recoveryKeyField()->setText(each.typed);
            testing.setPairingRequest(each.request);

            QWidget* control = each.control(*view);
            // Presses Tab until the control has focus, at most 12 times, so an unreachable control
            // ends in the assertion below and not in an endless loop. When nothing has focus yet,
            // the sheet itself gets the key.
            for (int tab = 0; tab < 12 && QApplication::focusWidget() != control; ++tab)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), control) << "Tab does not reach it";
            // The picture is named after the case alone, so the Enter run would only write over
            // the one from Return.
            if (key == Qt::Key_Return)
                snapshot(*sheet, QStringLiteral("sheet-unlock-focus-") + each.name);

            QTest::keyClick(control, key, modifiers);

            // Waited for, not checked at once, because some outcomes need the event loop to run.
            EXPECT_TRUE(QTest::qWaitFor([&] { return each.ran(*view); }));
            // What the action started with the service (an approval asked for) ends before the next case.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isWorking(); }));
            // The presenter sees this change and closes the sheet. The request and error are
            // cleared too, or the next run could pass on what this one left behind.
            testing.setSheet(std::nullopt);
            testing.setPairingRequest(std::nullopt);
            testing.setError(std::nullopt);
            // Waits until the old sheet is really deleted, so that it cannot hold the focus when
            // the next one opens.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
        }
    }
}

TEST_F(EncryptionSheet, aHeldBackSheetWaitsForTheWindowsOwnSheets)
{
    bool heldBack = true;
    testing.setSheet(Sheet::unlock);
    // The third argument is asked whether sheets must wait. The controller already wants one, so
    // only this answer keeps it from opening.
    NativeEncryptionSheetPresenter presenter(controller, &window, [&] { return heldBack; });
    EXPECT_FALSE(presenter.current());

    heldBack = false;
    // Nothing announces that the variable changed, so the presenter must be told to ask again.
    presenter.recheck();

    ASSERT_TRUE(presenter.current());
    EXPECT_TRUE(presenter.current()->isVisible());
}

TEST_F(EncryptionSheet, aNewRecoveryKeyIsShownForReplacingAndCancelClosesTheSheet)
{
    testing.setStatus(StatusKind::unlocked);
    // Replacing a recovery key starts from an unlocked account whose key is at hand, so both are
    // set before the new key is asked for.
    testing.setHoldsAccountKey(true);
    NativeEncryptionSheetPresenter presenter(controller, &window);

    controller.presentNewRecoveryKey();

    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    auto* shown = qobject_cast<RecoveryKeyView*>(sheet->screen());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isReplacing());
    // The view shows the very key the controller holds as pending, the one that would be
    // confirmed.
    EXPECT_EQ(shown->recoveryKey(), controller.pendingRecoveryKey());
    snapshot(*sheet, "sheet-new-recovery-key");

    QTest::mouseClick(shown->leadingButton(), Qt::LeftButton);

    EXPECT_FALSE(controller.sheet());
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST_F(EncryptionSheet, aKeyThatCouldNotBeMadeShowsTheErrorNeitherSuccessNorAnOldKey)
{
    // After an earlier Cancel the stage still carries that key, but its wrap is gone.
    testing.setStatus(StatusKind::unlocked);
    // The leftover stage on its own would suggest the recovery-key screen. With the error set and
    // no pending wrap, the sheet has to choose the failure form of the done screen.
    testing.setStage(Stage::showing(key));
    testing.setError(QStringLiteral("Quirewell couldn't make a recovery key. Try again."));
    testing.setSheet(Sheet::newRecoveryKey);
    NativeEncryptionSheetPresenter presenter(controller, &window);

    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    auto* done = qobject_cast<EncryptionDoneView*>(sheet->screen());
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->showsFailure());
    EXPECT_FALSE(done->header()->isVisible());
    EXPECT_TRUE(done->errorText()->isVisible());
    EXPECT_EQ(done->errorText()->message(), "Quirewell couldn't make a recovery key. Try again.");
    // Searches the whole sheet, since the old key must not sit in it even behind another screen.
    EXPECT_FALSE(sheet->findChild<RecoveryKeyView*>());
    snapshot(*sheet, "sheet-new-recovery-key-failed");

    // The same button closes the failure form, so the writer is not left stuck on it.
    QTest::mouseClick(done->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.sheet());
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST_F(EncryptionSheet, theNewKeySheetSwapsToTheDoneScreenWhenTheStageMovesOn)
{
    testing.setStatus(StatusKind::unlocked);
    testing.setHoldsAccountKey(true);
    NativeEncryptionSheetPresenter presenter(controller, &window);
    controller.presentNewRecoveryKey();
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);

    // Moves the stage directly, without typing the last four, to test only how the sheet reacts.
    testing.setStage(Stage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));

    // It is still the same sheet: the screen inside is swapped, and the window neither closes nor
    // opens again.
    EXPECT_TRUE(sheet->isVisible());
    // Asked for again after the stage change, since the earlier screen is no longer the current
    // one.
    auto* done = qobject_cast<EncryptionDoneView*>(sheet->screen());
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->showsFailure());
    EXPECT_TRUE(done->header()->isVisible());
    snapshot(*sheet, "sheet-new-recovery-key-done");
}

TEST_F(EncryptionSheet, theSetupSheetOpensAtTheChoiceAndReturnsThereAfterDone)
{
    testing.setStatus(StatusKind::needsSetup);
    NativeEncryptionSheetPresenter presenter(controller, &window);
    controller.presentSetup();
    QPointer<NativeEncryptionSheet> sheet = presenter.current();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(qobject_cast<EncryptionSetupChoice*>(sheet->screen()));
    snapshot(*sheet, "sheet-setup");

    // Jumps past the key itself. The sheet must follow the stage from the choice straight to the
    // done screen.
    testing.setStage(Stage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
    auto* done = qobject_cast<EncryptionDoneView*>(sheet->screen());
    ASSERT_TRUE(done);
    // Two presses in a row, one by key and one by mouse. Together they must leave the sheet closed
    // and the stage at the choice, with the second doing no harm.
    QTest::keyClick(done->doneButton(), Qt::Key_Return);
    QTest::mouseClick(done->doneButton(), Qt::LeftButton);

    EXPECT_FALSE(controller.sheet());
    EXPECT_EQ(controller.setupStage(), Stage::choose());
    QTest::qWait(0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}
