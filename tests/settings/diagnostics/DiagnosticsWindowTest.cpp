// The Send Diagnostics window as the writer sees it, in each phase, against the reference service.
#include "crypto_screens/SupportCodeLine.h"
#include "reporting/support/NativeSupportLog.h"
#include "settings/diagnostics/NativeDiagnosticsModel.h"
#include "settings/diagnostics/NativeDiagnosticsPresenter.h"
#include "settings/diagnostics/NativeDiagnosticsView.h"
#include "support/AccessFakes.h"
#include "support/AccessibleNames.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DiagnosticsWindowKind = NativeDiagnosticsModel::Phase::Kind;

namespace {

class DiagnosticsWindowTest : public ::testing::Test {
protected:
    // Signs in at the service and logs one error, so that the report on screen has a recent error
    // to show. No window is made yet; that waits for the presenter's show.
    DiagnosticsWindowTest()
    {
        m_credentials->setToken(m_service.signIn(u"writer@example.com"_s).token);
        m_log.record(u"NativeCloudError"_s, u"AB3DE-F4GH7"_s, 503);
        // The presenter gets functions that make the report and the client, not finished ones, so
        // a report can hold the log as it stands when the window is shown.
        m_presenter = std::make_unique<NativeDiagnosticsPresenter>(
            [this] {
                ++m_reportsBuilt;
                NativeDiagnostics::Sources sources;
                sources.appInfo.version = u"1.4.0"_s;
                sources.entries = m_log.entries();
                return NativeDiagnostics::report(sources, QDateTime::currentDateTimeUtc());
            },
            [this] { return NativeCloudAPIClient(m_service.baseUrl(), &m_network, {&m_log}); }, m_credentials);
    }

    // Keeps a picture of the widget among the test artifacts. Pending events run first so that
    // layout and text changes are in the picture, and the folder is made if it is missing.
    void save(QWidget& widget, const QString& name)
    {
        QCoreApplication::processEvents();
        const QString folder = QwTest::artifactDir() + u"/settings"_s;
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + u"/diagnostics-"_s + name + u".png"_s));
    }

    // The view belongs to the presenter. After another show, take it from the presenter again
    // instead of using the old reference, as the test that shows the window twice does.
    NativeDiagnosticsView& shown()
    {
        m_presenter->show();
        EXPECT_TRUE(m_presenter->window()->isVisible());
        return *m_presenter->view();
    }

    ReferenceService m_service;
    QNetworkAccessManager m_network;
    NativeSupportLog m_log{nullptr};
    std::shared_ptr<InMemoryCredentials> m_credentials = std::make_shared<InMemoryCredentials>();
    // Declared after the service, network, log and credentials, so it is destroyed before them.
    // Its functions reach those members through this fixture.
    std::unique_ptr<NativeDiagnosticsPresenter> m_presenter;
    int m_reportsBuilt = 0;
};

} // namespace

TEST_F(DiagnosticsWindowTest, TheReviewShowsTheReportWordForWordAndSendShowsTheReference)
{
    NativeDiagnosticsView& view = shown();
    EXPECT_EQ(m_presenter->window()->windowTitle(), u"Send Diagnostics"_s);
    EXPECT_EQ(view.reportBox()->toPlainText(), m_presenter->model()->text());
    EXPECT_TRUE(view.reportBox()->isReadOnly());
    EXPECT_EQ(view.reportBox()->height(), 300);
    EXPECT_EQ(view.width(), 560);
    // Qt reports a widget as visible only when its parents are shown too, so these checks mean
    // something only after shown() has opened the window.
    EXPECT_FALSE(view.signInHint()->isVisible());
    EXPECT_FALSE(view.failureBlock()->isVisible());
    EXPECT_FALSE(view.spinner()->isVisible());
    EXPECT_TRUE(view.sendButton()->isEnabled());
    EXPECT_TRUE(view.sendButton()->isDefault());
    save(*m_presenter->window(), u"review"_s);

    // Two clicks with no return to the event loop between them. The first has to disable the
    // button at once, since Qt ignores a click on a disabled button.
    view.sendButton()->click();
    view.sendButton()->click();
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // Copy and Cancel stay usable during the upload, so a slow network doesn't hold the user in
    // the window.
    EXPECT_TRUE(view.copyButton()->isEnabled());
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    save(*m_presenter->window(), u"sending"_s);
    // Runs the event loop until the reply has moved the model to sent, for ten seconds at most.
    // The phase is polled, so the wait ends soon after the change.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_presenter->model()->phase().kind == DiagnosticsWindowKind::sent; }, 10'000));

    EXPECT_EQ(m_service.telemetry().value(u"diagnostics"_s).toArray().size(), 1) << "two quick presses upload once";
    EXPECT_TRUE(view.sentScreen()->isVisible());
    EXPECT_FALSE(view.reviewScreen()->isVisible());
    // Stops the test here if there is no reference, because the next line dereferences it.
    ASSERT_TRUE(m_presenter->model()->phase().reference);
    EXPECT_TRUE(view.referenceLine()->text().contains(*m_presenter->model()->phase().reference));
    EXPECT_TRUE(view.sentText()->text().startsWith(u"Quote this reference when you write to support@quirewell.app"_s));
    save(*m_presenter->window(), u"sent-with-reference"_s);

    view.doneButton()->click();
    EXPECT_FALSE(m_presenter->window()->isVisible()) << "Done closes the window";
}

TEST_F(DiagnosticsWindowTest, AFailureShowsItsMessageAndCodeAndSendIsOfferedAgain)
{
    // The fault has to be in place before the click. Its request id is the code that the support
    // code line must show further down.
    m_service.addFault(
        {.method = "POST", .path = "/api/diagnostics", .status = 500, .headers = {{"X-Request-Id", "00000-0000Z"}}});
    NativeDiagnosticsView& view = shown();

    view.sendButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_presenter->model()->phase().kind == DiagnosticsWindowKind::failed; }, 10'000));

    EXPECT_TRUE(view.failureBlock()->isVisible());
    EXPECT_EQ(view.failureMessage()->text(),
              u"Quirewell couldn't send this. Copy it into an email to support@quirewell.app instead."_s);
    EXPECT_TRUE(view.supportCodeLine()->isVisible());
    EXPECT_EQ(view.supportCodeLine()->code(), u"00000-0000Z"_s);
    // A failure leaves the review screen in use with Send enabled, so trying again needs no new
    // window.
    EXPECT_TRUE(view.sendButton()->isEnabled());
    save(*m_presenter->window(), u"failed"_s);

    view.copyButton()->click();
    EXPECT_EQ(view.copyButton()->text(), u"Copied"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.reportBox()->toPlainText());
    // The key goes to the review screen, not to a button, so this checks that the screen itself
    // handles Escape.
    QTest::keyClick(view.reviewScreen(), Qt::Key_Escape);
    EXPECT_FALSE(m_presenter->window()->isVisible()) << "Escape cancels";
}

TEST_F(DiagnosticsWindowTest, SignedOutTheHintShowsAndSendIsDisabled)
{
    // Cleared before the window is shown, so the model made for it starts signed out.
    m_credentials->setToken(std::nullopt);
    NativeDiagnosticsView& view = shown();

    EXPECT_TRUE(view.signInHint()->isVisible());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // Return would normally press the default button. Send is disabled here, so the phase must
    // stay ready.
    QTest::keyClick(view.reviewScreen(), Qt::Key_Return);
    EXPECT_EQ(m_presenter->model()->phase().kind, DiagnosticsWindowKind::ready) << "Return does nothing";
    save(*m_presenter->window(), u"signed-out"_s);

    view.cancelButton()->click();
    EXPECT_FALSE(m_presenter->window()->isVisible());
}

TEST_F(DiagnosticsWindowTest, WithoutAReferenceTheSentScreenSaysToWriteAndShowingAgainStartsAfresh)
{
    m_service.addFault(
        {.method = "POST", .path = "/api/diagnostics", .status = 201, .body = QByteArray(R"({"reportId":"r-1"})")});
    NativeDiagnosticsView& view = shown();
    view.sendButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_presenter->model()->phase().kind == DiagnosticsWindowKind::sent; }, 10'000));
    // The id "r-1" is not a support code, so the sent screen hides the reference line and asks the
    // writer to say when the report was sent.
    EXPECT_FALSE(view.referenceLine()->isVisible());
    EXPECT_EQ(view.sentText()->text(),
              u"Write to support@quirewell.app and say when you sent it, so support can find it."_s);
    save(*m_presenter->window(), u"sent-without-reference"_s);

    // Kept to compare after the second show: the window is used again while the report, model and
    // phase start over. The count of 2 is one report for each show, so the second does not reuse
    // the first one's data.
    QWidget* window = m_presenter->window();
    m_presenter->show();
    EXPECT_EQ(m_presenter->window(), window) << "one window";
    EXPECT_EQ(m_reportsBuilt, 2) << "a report built at the second show";
    EXPECT_EQ(m_presenter->model()->phase().kind, DiagnosticsWindowKind::ready);
    // The view is read from the presenter again here, because the reference taken at the first
    // show may belong to the earlier round.
    EXPECT_TRUE(m_presenter->view()->reviewScreen()->isVisible());
}

// Whatever a screen reader can move to on each screen is named, the report's box by what it holds.
TEST_F(DiagnosticsWindowTest, EveryControlOfEachScreenHasAName)
{
    NativeDiagnosticsView& view = shown();
    QWidget& window = *m_presenter->window();
    save(window, u"review-names"_s);
    QStringList unnamed = QwTest::unnamedFocusables(window);
    EXPECT_TRUE(unnamed.isEmpty()) << "review: " << unnamed.join(u", "_s).toStdString();
    EXPECT_EQ(view.reportBox()->accessibleName(), u"Diagnostics report"_s);

    // Moves to the sent screen, which brings other controls into view, so the same search is made
    // a second time.
    view.sendButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_presenter->model()->phase().kind == DiagnosticsWindowKind::sent; }, 10'000));
    unnamed = QwTest::unnamedFocusables(window);
    EXPECT_TRUE(unnamed.isEmpty()) << "sent: " << unnamed.join(u", "_s).toStdString();
}
