// The update window as the writer sees it: each content, each button doing what it says, the window gone
// after each answer, and one whole check against the loopback feed.
#include "app/NativeUpdateController.h"
#include "app/NativeUpdateFeed.h"
#include "app/NativeUpdateWindow.h"
#include "app/NativeUpdater.h"
#include "platform/QuirewellAppInformation.h"
#include "support/TestPaths.h"

#include "UpdateFeedServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Choice = NativeUpdateUserDriver::Choice;

// A label that is missing or hidden gives an empty string, so text left over from earlier content
// is not mistaken for what is on show. A closed window hides its children too, and then every
// label reads as empty.
QString textOf(const NativeUpdateWindow& window, const char* name)
{
    const auto* label = window.findChild<QLabel*>(QLatin1StringView(name));
    return label && label->isVisible() ? label->text() : QString();
}

// The titles come in the order of the widget tree, not by position on the screen, and the lists
// expected below depend on that order.
QStringList buttonsOf(const NativeUpdateWindow& window)
{
    QStringList titles;
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible())
            titles << button->text();
    }
    return titles;
}

// Presses the first visible button with exactly this title through a real mouse event. It returns
// straight after the click, because the answer may hide or change the buttons in the list being
// walked. A missing button is recorded as a failure, but the test goes on.
void click(NativeUpdateWindow& window, const QString& title)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == title) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

void savePicture(QWidget& window, const QString& name)
{
    // Pending layout and paint events have to run first, or the picture could show the window
    // before its new content is laid out.
    QCoreApplication::processEvents();
    window.grab().save(QDir(QwTest::artifactDir()).filePath(name));
    // In a real X server, the screen as the writer sees it as well.
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        window.screen()->grabWindow(0).save(QDir(QwTest::artifactDir()).filePath(QStringLiteral("screen-") + name));
}

// Builds the feed value by hand, without open or readSigned, and leaves packageSignature at its
// default. The length of 1000 matches the total given to showDownloadProgress below.
NativeUpdateFeed update(const QString& notes = {})
{
    NativeUpdateFeed feed;
    feed.version = QStringLiteral("1.2.0");
    feed.packageURL = QUrl(QStringLiteral("https://updates.example.test/quirewell-1.2.0.deb"));
    feed.packageName = QStringLiteral("quirewell-1.2.0.deb");
    feed.packageLength = 1000;
    feed.notes = notes;
    return feed;
}

TEST(NativeUpdateWindowTest, eachAnswerDoesWhatItSaysAndClosesTheWindow)
{
    NativeUpdateWindow window;
    // One window goes through every content in turn, and each callback adds to this list. Its
    // order and length therefore show that each answer arrived once and that no earlier callback
    // ran late.
    QStringList answers;

    window.showUpdateFound(update(QStringLiteral("Title pages are typed where they print.")), QStringLiteral("1.1.0"),
                           [&](Choice choice) { answers << (choice == Choice::download ? "download" : "not now"); });
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Software Update"));
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("A new version of Quirewell is available"));
    EXPECT_EQ(textOf(window, "updateMessage"),
              QStringLiteral("Quirewell 1.2.0 is available; you have 1.1.0. Would you like to download it now?"));
    EXPECT_EQ(window.findChild<QPlainTextEdit*>(QStringLiteral("updateNotes"))->toPlainText(),
              QStringLiteral("Title pages are typed where they print."));
    EXPECT_EQ(buttonsOf(window), (QStringList{QStringLiteral("Not Now"), QStringLiteral("Download")}));
    click(window, QStringLiteral("Not Now"));
    EXPECT_FALSE(window.isVisible());

    // Closed from its title bar: "not now" once, and gone.
    window.showUpdateFound(update(), QStringLiteral("1.1.0"),
                           [&](Choice choice) { answers << (choice == Choice::download ? "download" : "not now"); });
    // With no notes the box is hidden, not shown empty. It still exists, so it can be found and
    // asked.
    EXPECT_FALSE(window.findChild<QPlainTextEdit*>(QStringLiteral("updateNotes"))->isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());

    window.showUpdateFound(update(), QStringLiteral("1.1.0"),
                           [&](Choice choice) { answers << (choice == Choice::download ? "download" : "not now"); });
    click(window, QStringLiteral("Download"));
    // Exactly three entries: the button, the title bar and Download. Had closing the window
    // answered twice, or had a button's answer been followed by another from the window closing,
    // the list would be longer.
    EXPECT_EQ(answers, (QStringList{"not now", "not now", "download"}));

    window.showDownloading(update(), [&] { answers << QStringLiteral("cancel"); });
    window.showDownloadProgress(250, 1000);
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("Downloading Quirewell 1.2.0…"));
    // 250 of 1000 bytes puts the bar at 250, not at 25 as a percentage would.
    EXPECT_EQ(window.findChild<QProgressBar*>(QStringLiteral("updateProgress"))->value(), 250);
    click(window, QStringLiteral("Cancel"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(answers.last(), QStringLiteral("cancel"));

    // A download that ends replaces its content without cancelling.
    window.showDownloading(update(), [&] { answers << QStringLiteral("cancelled by mistake"); });
    // The window is still showing the download here, and this call swaps the content without
    // closing it first. The cancel callback given above must be dropped unused.
    window.showFailure(QStringLiteral("The update could not be downloaded. Please try again later."),
                       [&] { answers << QStringLiteral("failure seen"); });
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("Update failed"));
    EXPECT_EQ(buttonsOf(window), QStringList{QStringLiteral("OK")});
    // Escape has to count as seeing the failure, just like OK; the last check of this test looks
    // for that answer.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    window.showUpToDate(QStringLiteral("1.1.0"), [&] { answers << QStringLiteral("up to date seen"); });
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("You’re up to date"));
    EXPECT_EQ(textOf(window, "updateMessage"), QStringLiteral("Quirewell 1.1.0 is the newest version available."));
    click(window, QStringLiteral("OK"));
    EXPECT_FALSE(window.isVisible());
    // Four answers came before the failure: not now, not now, download, cancel. Anything the
    // replaced download had wrongly reported would appear at index 4 and break this comparison.
    EXPECT_EQ(answers.mid(4), (QStringList{"failure seen", "up to date seen"}));
}

TEST(NativeUpdateWindowTest, aWholeCheckShowsTheSavedPackage)
{
    // The server, the network manager and the window are declared before the controller, so they
    // are destroyed after it. The updater made by the factory below is handed references to the
    // network and the window.
    UpdateFeedServer server;
    UpdateSigningKey key;
    QTemporaryDir downloads;
    QNetworkAccessManager network;
    NativeUpdateWindow window;
    // 17 bytes repeated 4096 times make 69632 bytes, so the download is more than a few bytes
    // long.
    const QByteArray package = QByteArray("verified package\n").repeated(4096);
    // The feed reader refuses an http package, so the test server has to hand out an https address
    // for the check to get past the feed.
    const QUrl packageURL = server.url(QStringLiteral("/quirewell-1.2.0.deb"));
    server.serve(QStringLiteral("/feed"),
                 key.signedFeed(feedJson(QStringLiteral("1.2.0"), packageURL, package, key,
                                         QStringLiteral("Title pages are typed where they print; script ids stay "
                                                        "unique; the AutoSave switch is in the window."))));
    // The path is taken from the same URL that was signed into the feed, so the feed and the
    // server cannot disagree about where the package is.
    server.serve(packageURL.path(), package);
    JSONObject entries{{QStringLiteral("QuirewellAppEnvironment"), QStringLiteral("production")},
                       {QStringLiteral("QuirewellUpdateFeedURL"), server.url(QStringLiteral("/feed")).toString()},
                       {QStringLiteral("QuirewellUpdatePublicKey"), key.publicKeyText()}};
    // The controller calls this factory with a feed address, a key and itself as delegate. The
    // factory adds what the test controls: 1.1.0 as the running version, which makes 1.2.0 an
    // update, a temporary download folder and the client settings that go with the test server.
    NativeUpdateController controller(
        QuirewellAppInformation(entries), nullptr,
        [&](const QUrl& feedURL, const QString& publicKey, NativeUpdaterDelegate& delegate) {
            NativeUpdater::Configuration configuration{feedURL, publicKey, QStringLiteral("1.1.0"),
                                                       downloads.filePath(QStringLiteral("Updates")),
                                                       server.clientConfiguration()};
            return std::make_unique<NativeUpdater>(configuration, network, window, delegate);
        });
    // The controller need not be ready as soon as it is built, so the test waits before asking for
    // a check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.canCheckForUpdates(); }));

    controller.checkForUpdates();
    // Fetching and checking the feed goes through the event loop, so this wait is given 20 seconds
    // instead of the default five.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 20'000));
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("A new version of Quirewell is available"));
    savePicture(window, QStringLiteral("update-window-available.png"));
    click(window, QStringLiteral("Download"));

    // The Updates folder is not created by the test; it has to come from the download. The file
    // name is the last segment of the package URL.
    const QString saved = downloads.filePath(QStringLiteral("Updates/quirewell-1.2.0.deb"));
    // The window may show progress in between, so being visible is not enough. textOf gives an
    // empty string while the path label is hidden, which keeps the wait going until the saved
    // package is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible() && textOf(window, "updatePath") == saved; }, 20'000));
    EXPECT_EQ(textOf(window, "updateHeading"), QStringLiteral("Quirewell 1.2.0 has been downloaded"));
    EXPECT_EQ(textOf(window, "updateMessage"),
              QStringLiteral("Its signature has been verified. Installing updates from within Quirewell is not "
                             "available on this computer: install the package yourself. It was saved as:"));
    EXPECT_TRUE(QFile::exists(saved));
    // The check is not over while its result waits for an answer, so a second one cannot start
    // yet. After OK it becomes possible again, though not necessarily within the click itself,
    // hence the wait at the end.
    EXPECT_FALSE(controller.canCheckForUpdates());
    savePicture(window, QStringLiteral("update-window-downloaded.png"));
    click(window, QStringLiteral("OK"));
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.canCheckForUpdates(); }));
}

} // namespace
