/*
 * Checks the library without a window: when a scan's result is published, which files are listed,
 * and what creating, opening or choosing a script leaves behind. Tests about the timing of scans
 * run and deliver them by hand, numbered in order of starting; the others scan on the calling
 * thread, so the first listing stands as soon as the library is constructed. Outcomes are read
 * from the library's list, the stored recents and the recording objects.
 */
#include "LibraryTestSupport.h"

#include "library/LocalDocumentLibrary.h"
#include "library/LocalRecentDocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

class LocalDocumentLibraryTest : public ::testing::Test {
protected:
    LibraryHome home;
    RecordingOpening opening;
    RecordingDesktop desktop;
    ManualScans scans;

    // Keeps the library's own order, so comparing the result checks the order as well as the
    // files.
    QStringList listedPaths(const LocalDocumentLibrary& library) const
    {
        QStringList paths;
        for (const LocalDocumentItem& item : library.documents())
            paths.append(item.path);
        return paths;
    }
};

TEST_F(LocalDocumentLibraryTest, aRefreshPublishesTheFolderAndItsScriptsWhenItArrives)
{
    LocalDocumentLibrary library(home.services(opening, desktop, scans.runner()));
    QSignalSpy published(&library, &LocalDocumentLibrary::documentsChanged);
    ASSERT_EQ(scans.pendingCount(), 1); // made by the constructor
    EXPECT_FALSE(library.libraryPath().has_value());

    // Running and delivering are separate steps, so the scan's effect on the disk can be told from
    // its publication.
    scans.run(0);
    EXPECT_TRUE(QFileInfo(home.screenplays()).isDir()) << "the scan makes the screenplay folder";
    EXPECT_TRUE(library.documents().isEmpty()) << "nothing is published before the result arrives";

    scans.deliver(0);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(library.libraryPath(), home.screenplays());
}

TEST_F(LocalDocumentLibraryTest, aStaleScanNeverOverwritesANewerOne)
{
    LocalDocumentLibrary library(home.services(opening, desktop, scans.runner()));
    QSignalSpy published(&library, &LocalDocumentLibrary::documentsChanged);
    scans.run(0); // sees an empty folder
    const QString script = home.writeFile(home.screenplays() + "/Pilot.qwg", at(1));
    // Starts scan 1 while scan 0 is still undelivered; from here on scan 0 is outdated, whichever
    // arrives first.
    library.refresh();
    scans.run(1); // sees the script

    // The newer scan arrives first; the older one arrives after it and is dropped.
    scans.deliver(1);
    scans.deliver(0);
    // Two deliveries, one publish. Had scan 0 counted, its empty list would have replaced the
    // script.
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(listedPaths(library), QStringList{script});

    // The older scan arrives first: it is dropped as well, and only the newer one publishes.
    library.refresh();
    scans.run(2);
    // Scan 2 has already seen the script, while scan 3 runs only when delivered and finds it gone.
    // Their results differ, so the list shows which one was used.
    QFile::remove(script);
    library.refresh();
    scans.deliver(2);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(listedPaths(library), QStringList{script});
    scans.deliver(3);
    EXPECT_EQ(published.count(), 2);
    EXPECT_TRUE(library.documents().isEmpty());
}

TEST_F(LocalDocumentLibraryTest, theRecentListComesFromTheDefaultsAndTheDocumentController)
{
    const QString stored = home.writeFile(home.elsewhere() + "/Stored.qwg", at(1));
    const QString noted = home.writeFile(home.elsewhere() + "/Noted.fountain", at(2));
    LocalRecentDocumentStore::record(stored, home.defaults());
    // `stored` is known to both sources but must be listed once. The stored recents come ahead of
    // the controller's, even though `noted` was modified a minute later.
    opening.controllerRecents = {noted, stored};

    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));

    EXPECT_EQ(listedPaths(library), (QStringList{stored, noted}));
}

TEST_F(LocalDocumentLibraryTest, creatingAScriptWritesItUnderASafeNameAndOpensIt)
{
    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));
    QSignalSpy shown(&opening, &RecordingOpening::didShowCreated);

    // The slash and the colon each become a hyphen in the file name, giving "Act 1-2- Pilot".
    library.createDocument("Act 1/2: Pilot");
    ASSERT_TRUE(arrived(shown));

    const QString path = home.screenplays() + "/Act 1-2- Pilot.qwg";
    ASSERT_EQ(opening.created.size(), 1);
    EXPECT_EQ(opening.created[0].first, path);
    // The script keeps the title as typed.
    EXPECT_EQ(opening.created[0].second.titlePageFields().value("title"), "Act 1/2: Pilot");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    ASSERT_TRUE(decoded.has_value());
    // Equal ids show that the script on disk is the very one handed over to be shown, not a second
    // blank one.
    EXPECT_EQ(decoded->model.id, opening.created[0].second.id);
    EXPECT_EQ(decoded->model.titlePageFields().value("title"), "Act 1/2: Pilot");

    EXPECT_EQ(opening.noted, QStringList{path});
    EXPECT_EQ(LocalRecentDocumentStore::paths(home.defaults()), QStringList{path});
    EXPECT_EQ(listedPaths(library), QStringList{path});
}

TEST_F(LocalDocumentLibraryTest, aScriptThatCannotBeCreatedIsReportedAndNothingElseHappens)
{
    home.writeFile(home.screenplays(), at(0)); // a file where the folder belongs
    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));
    QSignalSpy reported(&desktop, &RecordingDesktop::didShowError);

    library.createDocument("Pilot");
    ASSERT_TRUE(arrived(reported));

    // Exactly one error: the constructor's scan met the same blocked folder without raising an
    // alert, so this one comes from the creation.
    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0].kind, LocalLibraryError::Kind::folder);
    EXPECT_TRUE(opening.created.isEmpty());
    EXPECT_TRUE(LocalRecentDocumentStore::paths(home.defaults()).isEmpty());
}

TEST_F(LocalDocumentLibraryTest, openingAFileRecordsItAndRefreshes)
{
    const QString script = home.writeFile(home.elsewhere() + "/Draft.fdx", at(1));
    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));
    // Made after the constructor's scan has published, so the single publish counted below belongs
    // to the opening.
    QSignalSpy published(&library, &LocalDocumentLibrary::documentsChanged);

    library.open(script);
    drainEvents();

    EXPECT_EQ(opening.opened, QStringList{script});
    EXPECT_EQ(opening.noted, QStringList{script});
    EXPECT_EQ(LocalRecentDocumentStore::paths(home.defaults()), QStringList{script});
    EXPECT_EQ(published.count(), 1);
    // The file lies outside the screenplay folder, so it is listed only because it was recorded
    // before the refresh.
    EXPECT_EQ(listedPaths(library), QStringList{script});
}

TEST_F(LocalDocumentLibraryTest, aFileThatCannotBeOpenedIsReportedAndNotRecorded)
{
    const QString script = home.writeFile(home.elsewhere() + "/Broken.qwg", at(1), "{");
    // The recording opening answers with this failure whatever the file holds, so the file's
    // contents play no part.
    opening.failure = LocalLibraryError{LocalLibraryError::Kind::open, script, "The file is damaged."};
    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));

    library.open(script);
    drainEvents();

    ASSERT_EQ(desktop.errors.size(), 1);
    EXPECT_EQ(desktop.errors[0].message(), "The document “Broken.qwg” couldn’t be opened.");
    EXPECT_EQ(desktop.errors[0].detail(), "The file is damaged.");
    EXPECT_TRUE(opening.noted.isEmpty());
    EXPECT_TRUE(LocalRecentDocumentStore::paths(home.defaults()).isEmpty());
}

TEST_F(LocalDocumentLibraryTest, theOpenPanelOpensOnlyAChosenFile)
{
    LocalDocumentLibrary library(home.services(opening, desktop, immediateScans()));

    // `chosenFile` is still empty, which counts as a cancelled panel: it is shown, but no opening
    // follows.
    library.chooseAndOpenDocument();
    EXPECT_EQ(desktop.panelsShown, 1);
    EXPECT_TRUE(opening.opened.isEmpty());

    desktop.chosenFile = home.writeFile(home.elsewhere() + "/Chosen.pdf", at(1));
    library.chooseAndOpenDocument();
    drainEvents();
    EXPECT_EQ(opening.opened, QStringList{*desktop.chosenFile});
    // PDF files open but are never listed or recorded.
    EXPECT_TRUE(LocalRecentDocumentStore::paths(home.defaults()).isEmpty());
}

TEST_F(LocalDocumentLibraryTest, theFolderIsShownOnlyOnceItHasBeenFound)
{
    LocalDocumentLibrary library(home.services(opening, desktop, scans.runner()));
    library.showLibraryFolder();
    EXPECT_TRUE(desktop.openedFolders.isEmpty());

    scans.deliver(0);
    // The earlier request was dropped, not kept for later: the folder is opened once, for this
    // call alone.
    library.showLibraryFolder();
    EXPECT_EQ(desktop.openedFolders, QStringList{home.screenplays()});
}
