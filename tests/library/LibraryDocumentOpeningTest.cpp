// The library window over the real document controller: scripts open in their document windows.
#include "LibraryTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "recovery/AutosavePreferences.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentControllerOpening.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "library/LocalRecentDocumentStore.h"
#include "library/LocalRecentScreenplayRecording.h"
#include "document/ScreenplayDocumentController.h"
#include "support/ManualClock.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Each object below is built from the ones declared above it, in the chain controller, opening,
// library, window. The tests act through the window or the controller's signals, then look at the
// controller, the recent paths in the defaults and the desktop's recorded errors.
class LibraryDocumentOpening : public ::testing::Test {
protected:
    LibraryHome home;
    RecordingDesktop desktop;
    // Takes its defaults from home, so home has to stay declared first: members are initialised in
    // declaration order.
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    // What the window follows, as the application's assembly holds it.
    LibraryNotifications notifications;
    std::unique_ptr<ScreenplayDocumentController> controller;
    std::unique_ptr<LocalDocumentControllerOpening> opening;
    std::unique_ptr<LocalDocumentLibrary> library;
    std::unique_ptr<LibraryWindow> window;

    void SetUp() override
    {
        preferences.completeOnboarding(true, 15);
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        // Writes to the same defaults the library is given below, which lets a test check one
        // store for what the controller recorded.
        services.recentFiles = std::make_shared<LocalRecentScreenplayRecording>(&home.defaults());
        controller = std::make_unique<ScreenplayDocumentController>(services);
        opening = std::make_unique<LocalDocumentControllerOpening>(*controller, notifications);

        LocalDocumentLibrary::Services libraryServices;
        libraryServices.defaults = &home.defaults();
        libraryServices.opening = opening.get();
        libraryServices.notifications = &notifications;
        libraryServices.desktop = &desktop;
        libraryServices.documentsFolder = home.documents();
        // Each scan finishes inside the call that asks for it, so the tests can count rows
        // straight after refresh() without draining events.
        libraryServices.runScan = immediateScans();
        library = std::make_unique<LocalDocumentLibrary>(std::move(libraryServices));
        window = std::make_unique<LibraryWindow>(*library, preferences, std::make_shared<ManualClock>(at(0)));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // Users go before what they use: the window was built on the library, the library holds a
        // bare pointer to opening, and opening was given the controller.
        window.reset();
        library.reset();
        opening.reset();
        controller.reset();
        // Deletions asked for with deleteLater() wait for an event loop, which no longer runs
        // here; this carries them out while home and desktop still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QListView& list() const { return *window->view().localPane()->list(); }

    // Clicks the row as the writer would, once the list has placed its rows.
    void clickRow(int row) const
    {
        // A list view lays out its items lazily, and before that visualRect() could give an empty
        // or old rectangle and the click would miss. The rectangle is in viewport coordinates, so
        // the click goes to the viewport.
        list().doItemsLayout();
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                          list().visualRect(list().model()->index(row, 0)).center());
    }

    // The shown window of the one open document.
    QWidget* documentWindow() const
    {
        // Null for no document, for more than one, for a document without a main window, and for a
        // window that is hidden or no widget.
        const QList<ScreenplayDocument*> documents = controller->documents();
        if (documents.size() != 1 || documents.first()->windows().main().isEmpty())
            return nullptr;
        auto* shown = qobject_cast<QWidget*>(documents.first()->windows().main().first());
        return shown && shown->isVisible() ? shown : nullptr;
    }
};

TEST_F(LibraryDocumentOpening, openingAScriptFromTheListOpensItsDocumentWindow)
{
    const QString pilot = home.writeScript(home.screenplays() + "/Pilot.qwg", at(10));
    library->refresh();
    ASSERT_EQ(list().model()->rowCount(), 1);
    // Spied on before the click, since the signal may come while the click is still being handled;
    // arrived() accepts one already recorded.
    QSignalSpy added(controller.get(), &ScreenplayDocumentController::documentAdded);

    clickRow(0);
    ASSERT_TRUE(arrived(added));
    drainEvents();

    QWidget* shown = documentWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(qobject_cast<ScreenplayDocumentWindow*>(shown), nullptr);
    EXPECT_EQ(controller->documents().first()->filePath(), pilot);
    EXPECT_EQ(controller->recentDocumentPaths().value(0), pilot);
    EXPECT_EQ(LocalRecentDocumentStore::paths(home.defaults()), QStringList{pilot});
    EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(LibraryDocumentOpening, aFileThatIsNotAScriptIsReportedWithTheReadersWords)
{
    const QString broken = home.writeFile(home.screenplays() + "/Broken.qwg", at(10), "not a script");
    library->refresh();
    // Watching starts after the refresh, so the awaited report comes from the click and not from
    // listing the file.
    QSignalSpy reported(&desktop, &RecordingDesktop::didShowError);

    clickRow(0);
    ASSERT_TRUE(arrived(reported));

    EXPECT_EQ(desktop.errors.first().path, broken);
    EXPECT_FALSE(desktop.errors.first().detail().isEmpty());
    // A failed opening leaves neither a document nor a recent entry behind.
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_TRUE(LocalRecentDocumentStore::paths(home.defaults()).isEmpty());
}

TEST_F(LibraryDocumentOpening, aNewScreenplayOpensInItsWindow)
{
    QSignalSpy added(controller.get(), &ScreenplayDocumentController::documentAdded);

    window->view().localPane()->createScreenplay();
    ASSERT_TRUE(arrived(added));
    drainEvents();

    ASSERT_NE(documentWindow(), nullptr);
    EXPECT_EQ(controller->documents().first()->filePath(), home.screenplays() + "/Untitled Screenplay.qwg");
    EXPECT_EQ(controller->documents().first()->model().titlePageFields().value("title"), "Untitled Screenplay");
}

TEST_F(LibraryDocumentOpening, theControllersSavesRescanTheLibrary)
{
    QSignalSpy published(library.get(), &LocalDocumentLibrary::documentsChanged);
    const QString saved = home.writeScript(home.screenplays() + "/Saved.qwg", at(3));

    // Raised by hand in place of a real save. The test never calls refresh() and drains nothing,
    // so the rescan has to happen within this emission, and exactly once.
    Q_EMIT controller->localLibraryNeedsRefresh(saved);

    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(list().model()->rowCount(), 1);
}
