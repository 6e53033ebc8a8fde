// The approval panel and its presenter: one panel while a request waits, replaced in place, gone when the
// request clears; the view's answers and its working state.
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/NativePairingNoticePresenter.h"
#include "crypto_screens/PairingApprovalView.h"
#include "crypto_screens/PairingCodeText.h"
#include "crypto_screens/ScreensControllerTesting.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Testing = PanelTesting;
using Approval = NativeEncryptionController::PairingApproval;

// The steps share one presenter and build on each other, so their order matters. The attention
// count accumulates: 1 after p1 appears, still 1 after the repeat and the changed code, 2 once p2
// follows a cleared request.
TEST(NativePairingNoticePresenter, showsAWaitingRequestAtOnceAndOnePanelPerRequest)
{
    auto controller = makeScreensController();
    // Set before start(), so the presenter has to pick up a request that is already waiting and
    // not only react to later changes.
    Testing::setPairingApproval(*controller, Approval{u"p1"_s, u"123456"_s});
    NativePairingNoticePresenter presenter;

    presenter.start(controller.get());
    QApplication::processEvents();

    // ASSERT rather than EXPECT, because the lines below dereference the panel and its view.
    ASSERT_NE(presenter.panel(), nullptr);
    EXPECT_TRUE(presenter.panel()->isVisible());
    EXPECT_TRUE(presenter.panel()->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(presenter.panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(presenter.panel()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Six digits are shown as two groups of three, while the accessible name spaces out each digit
    // so that a screen reader doesn't read 123456 as one number.
    EXPECT_EQ(presenter.view()->codeText()->text(), u"123 456"_s);
    EXPECT_EQ(presenter.view()->codeText()->accessibleName(), u"Code 1 2 3 4 5 6"_s);
    EXPECT_LE(presenter.view()->codeText()->sizeHint().width(), presenter.view()->codeText()->width()) << "not clipped";
    EXPECT_EQ(presenter.view()->width(), 460);
    EXPECT_EQ(presenter.attentionRequests(), 1);
    presenter.panel()->grab().save(QwTest::artifactDir() + "/pairing-approval-panel.png");

    // The same request again: nothing new.
    Testing::setPairingApproval(*controller, Approval{u"p1"_s, u"123456"_s});
    QApplication::processEvents();
    EXPECT_EQ(presenter.attentionRequests(), 1);

    // Another code while the panel is up: same panel, same place, new code, no new attention.
    QWidget* panel = presenter.panel();
    // Moved off its initial position first; otherwise a panel that was placed afresh could land on
    // the same spot and pass the position check. The position is read back, not computed, in case
    // the platform adjusts the move.
    panel->move(panel->pos() + QPoint(40, 30));
    const QPoint moved = panel->pos();
    // The id stays p1 and only the code differs, which makes this an update of the waiting
    // request.
    Testing::setPairingApproval(*controller, Approval{u"p1"_s, u"654321"_s});
    QApplication::processEvents();
    EXPECT_EQ(presenter.panel(), panel);
    EXPECT_EQ(panel->pos(), moved);
    EXPECT_EQ(presenter.view()->codeText()->text(), u"654 321"_s);
    EXPECT_EQ(presenter.attentionRequests(), 1);

    // A closing attempt of the window manager is refused: only an answer ends the panel.
    panel->close();
    EXPECT_TRUE(panel->isVisible());

    // Cleared: gone; the next request gets a fresh panel and attention.
    Testing::setPairingApproval(*controller, std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(presenter.panel(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    Testing::setPairingApproval(*controller, Approval{u"p2"_s, u"111222"_s});
    QApplication::processEvents();
    ASSERT_NE(presenter.panel(), nullptr);
    EXPECT_TRUE(presenter.panel()->isVisible());
    EXPECT_EQ(presenter.attentionRequests(), 2);
}

TEST(NativePairingNoticePresenter, onlyTheFirstStartCounts)
{
    auto first = makeScreensController();
    auto second = makeScreensController();
    NativePairingNoticePresenter presenter;

    presenter.start(first.get());
    presenter.start(second.get());
    // The second controller gets its request while the first has none, so any panel here could
    // only come from the ignored start().
    Testing::setPairingApproval(*second, Approval{u"p9"_s, u"999999"_s});
    QApplication::processEvents();

    EXPECT_EQ(presenter.panel(), nullptr);
    // Shows that the first controller is still followed. Without this step, a presenter that
    // watched nothing would pass too.
    Testing::setPairingApproval(*first, Approval{u"p1"_s, u"123456"_s});
    QApplication::processEvents();
    EXPECT_NE(presenter.panel(), nullptr);
}

TEST(PairingApprovalView, approveWaitsWhileWorkingDeclineNeverDoes)
{
    auto controller = makeScreensController();
    Testing::setPairingApproval(*controller, Approval{u"p1"_s, u"123456"_s});
    PairingApprovalView view(*controller, Approval{u"p1"_s, u"123456"_s});
    // isVisible() is true for a child only when its parents are shown, so the progress and error
    // checks need the view on screen.
    view.show();

    Testing::setIsWorking(*controller, true);
    QApplication::processEvents();

    EXPECT_FALSE(view.approveButton()->isEnabled());
    EXPECT_TRUE(view.progress()->isVisible());
    EXPECT_TRUE(view.declineButton()->isEnabled());
    view.grab().save(QwTest::artifactDir() + "/pairing-approval-working.png");

    Testing::setIsWorking(*controller, false);
    // The message and the short code are passed separately; message() below must equal the
    // sentence alone.
    Testing::setApprovalError(*controller, u"Quirewell couldn't send the key. Check your connection and try again."_s,
                              u"7K2QF-M9XWA"_s);
    QApplication::processEvents();
    // No presenter panel hosts this view, so the test resizes it to fit the error text before
    // grabbing the picture.
    view.adjustSize();
    EXPECT_TRUE(view.approveButton()->isEnabled());
    EXPECT_FALSE(view.progress()->isVisible());
    EXPECT_TRUE(view.errorText()->isVisible());
    EXPECT_EQ(view.errorText()->message(), u"Quirewell couldn't send the key. Check your connection and try again."_s);
    view.grab().save(QwTest::artifactDir() + "/pairing-approval-error.png");
}

TEST(PairingApprovalView, declineAndEscapeClearTheRequestAndThePanelGoes)
{
    auto controller = makeScreensController();
    NativePairingNoticePresenter presenter;
    // Started with nothing waiting, the reverse of the first test: here the panel is raised by the
    // change that follows.
    presenter.start(controller.get());
    Testing::setPairingApproval(*controller, Approval{u"p1"_s, u"123456"_s});
    QApplication::processEvents();
    QWidget* panel = presenter.panel();
    ASSERT_NE(panel, nullptr);

    QTest::keyClick(presenter.view(), Qt::Key_Escape);
    // Several passes of the event loop, so that work queued by one pass can run in the next before
    // the checks.
    QTest::qWait(0);
    QApplication::processEvents();
    QApplication::processEvents();

    // The test never clears the request itself; it is empty only because the key press reached the
    // controller through the view.
    EXPECT_FALSE(controller->pairingApproval());
    EXPECT_EQ(presenter.panel(), nullptr);

    // A new id with the code just declined: the earlier answer must not keep the new request's
    // panel away.
    Testing::setPairingApproval(*controller, Approval{u"p2"_s, u"123456"_s});
    QApplication::processEvents();
    ASSERT_NE(presenter.view(), nullptr);
    presenter.view()->declineButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(controller->pairingApproval());
    EXPECT_EQ(presenter.panel(), nullptr);
}
