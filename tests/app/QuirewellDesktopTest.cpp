/*
 * Checks the question asked before shared changes are lost, and when the application shows its
 * library window. The question runs as a coroutine, so a helper starts it, clicks a button on the
 * visible message box and then waits for the result. The launch tests drive a whole application,
 * one with its default services and the other with recording services and the fixture's launch
 * session, which let the test see what was opened and whether the library is being held back.
 */
#include "app/NativeLaunchSession.h"
#include "app/QuirewellDesktop.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellWindowActions.h"
#include "library/LibraryWindow.h"

#include "RecordingServices.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QMessageBox* sharedCloseQuestion()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1StringView("sharedCloseQuestion") && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

// A missing box also gives false, but the failed expectation has marked the test by then, so it
// cannot pass for a Cancel.
bool answerSharedCloseQuestion(const QString& button)
{
    QuirewellDesktop desktop;
    // A QCoro task starts running at once and returns to the caller at its first wait, so the box
    // is already showing when the next line looks for it.
    QCoro::Task<bool> asking = desktop.askCloseLosingSharedChanges();
    QMessageBox* box = sharedCloseQuestion();
    EXPECT_NE(box, nullptr);
    if (!box)
        return false;
    EXPECT_EQ(box->text(), QStringLiteral("Some changes can't be kept by this computer. Close anyway?"));
    EXPECT_TRUE(box->informativeText().isEmpty());
    const QList<QAbstractButton*> buttons = box->buttons();
    EXPECT_EQ(buttons.size(), 2);
    for (QAbstractButton* candidate : buttons) {
        if (candidate->text() == button)
            candidate->click();
    }
    return waitForTask(std::move(asking));
}

class QuirewellAppLaunchTest : public ::testing::Test {
protected:
    // The launch state of an application given services of its own.
    NativeLaunchSession launchSession;
};

} // namespace

TEST(QuirewellDesktop, asksWhetherToCloseLosingSharedChanges)
{
    EXPECT_TRUE(answerSharedCloseQuestion(QStringLiteral("Close")));
    EXPECT_FALSE(answerSharedCloseQuestion(QStringLiteral("Cancel")));
}

TEST_F(QuirewellAppLaunchTest, launchShowsTheLibraryAndReopeningShowsItAgainAfterItWasClosed)
{
    QuirewellApp app;

    app.launch({});
    ASSERT_TRUE(app.libraryWindow().isVisible());
    app.libraryWindow().close();
    ASSERT_FALSE(app.libraryWindow().isVisible());

    app.handle({}); // the application asked for again with no window visible

    EXPECT_TRUE(app.libraryWindow().isVisible());
    EXPECT_EQ(QuirewellWindowActions::libraryWindow(), &app.libraryWindow());
}

TEST_F(QuirewellAppLaunchTest, openingScriptsAtLaunchKeepsTheLibraryAwayUntilAskedFor)
{
    RecordingServices fakes;
    QuirewellServices services;
    // The session belongs to the fixture and so outlives the application that is given its
    // address.
    services.launchSession = &launchSession;
    QuirewellApp app(fakes.services(services));

    app.launch(QuirewellOpenRequest{{QUrl::fromLocalFile(QStringLiteral("/home/w/Pilot.qwg"))}});

    EXPECT_TRUE(fakes.log.contains(QStringLiteral("documents.open /home/w/Pilot.qwg")));
    EXPECT_FALSE(app.libraryWindow().isVisible());
    EXPECT_TRUE(launchSession.suppressesAutomaticLibrary());

    app.showLibrary();
    EXPECT_TRUE(app.libraryWindow().isVisible());
    EXPECT_FALSE(launchSession.suppressesAutomaticLibrary());
}
