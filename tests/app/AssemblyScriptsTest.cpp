// The application as main assembles it, with fakes only at its edges: where New puts a script (the cloud
// when the writer is signed in with the account key, in the folder selected in the library; else a file), a
// script file taking a random id once the cloud's lineage arrives, and the main-thread watchdog hearing of
// memory pressure, of waking from sleep and of typing.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"
#include "FakeSystemConditions.h"

#include "app/QuirewellAssembly.h"
#include "app/NativeMainThreadWatchdog.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/stores/NativeCloudScriptRecord.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "document/NativeCloudSyncPreferences.h"
#include "model/NativeDocumentIdentity.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "support/ReferenceService.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

QString screenplayFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Quirewell"_s;
}

QString idOnDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(u"id"_s).toString();
}

std::optional<NativeCloudScriptRecord> cloudRecord(const QString& id)
{
    const std::optional<NativeCloudAccountContext> account = AppTest::objects().cloudSync().coordinator().account();
    return account ? account->store->record(id) : std::nullopt;
}

} // namespace

TEST(AssemblyScriptsTest, NewStartsInTheCloudForTheSelectedFolderOrWithAutoSaveOnceSignedInWithTheKey)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    ASSERT_EQ(service.seedFolder(assembly.userId(), u"folder-pilots"_s, u"Pilots"_s), 201);
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    LocalLibraryView& library = app.libraryWindow().view();
    library.select(LibrarySource::local());

    // New scripts not using AutoSave, "Recent" selected: a file, although the cloud could take it.
    AppTest::objects().cloudSyncPreferences().setNewScriptsUseAutoSave(false);
    ScreenplayDocument* file = newScreenplay(app);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(QFileInfo(file->filePath()).absolutePath(), screenplayFolder());

    // A cloud folder selected in the sidebar takes the script whatever the setting says.
    app.libraryWindow().show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return library.sidebarSources().contains(LibrarySource::folder(u"folder-pilots"_s)); }, 20000));
    library.select(LibrarySource::folder(u"folder-pilots"_s));
    ScreenplayDocument* inFolder = newScreenplay(app);
    ASSERT_TRUE(inFolder);
    EXPECT_EQ(inFolder->storage(), NativeScriptStorage::Cloud);
    EXPECT_TRUE(inFolder->filePath().isEmpty());
    EXPECT_EQ(inFolder->model().meta.title, u"Untitled Screenplay"_s);
    const QString folderScript = inFolder->model().id;
    ASSERT_TRUE(cloudRecord(folderScript));
    EXPECT_EQ(cloudRecord(folderScript)->folderId, u"folder-pilots"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !service.keptRevisions(assembly.userId(), folderScript).isEmpty(); }, 20000))
        << "the new script reaches the service";
    EXPECT_EQ(service.keptRevisions(assembly.userId(), folderScript).constLast().value(u"folderId"_s).toString(),
              u"folder-pilots"_s);

    // With AutoSave for new scripts and "Recent" selected: a cloud script in no folder.
    AppTest::objects().cloudSyncPreferences().setNewScriptsUseAutoSave(true);
    app.libraryWindow().show();
    library.select(LibrarySource::local());
    ScreenplayDocument* unfiled = newScreenplay(app);
    ASSERT_TRUE(unfiled);
    EXPECT_EQ(unfiled->storage(), NativeScriptStorage::Cloud);
    ASSERT_TRUE(cloudRecord(unfiled->model().id));
    EXPECT_FALSE(cloudRecord(unfiled->model().id)->folderId.has_value());
    EXPECT_EQ(QDir(screenplayFolder()).entryList({u"*.qwg"_s}, QDir::Files).size(), 1) << "only the first is a file";
}

TEST(AssemblyScriptsTest, NewMakesAFileWhileSignedOut)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, std::nullopt});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(AppTest::objects().cloudSyncPreferences().newScriptsUseAutoSave());

    ScreenplayDocument* made = newScreenplay(app);

    ASSERT_TRUE(made);
    EXPECT_EQ(made->storage(), NativeScriptStorage::ThisComputer);
    EXPECT_EQ(QFileInfo(made->filePath()).absolutePath(), screenplayFolder());
    EXPECT_TRUE(QFile::exists(made->filePath()));
}

// File ▸ Close (Ctrl+W) closes whichever window is in front, also one without a menu bar of its own.
TEST(AssemblyScriptsTest, CloseTakesTheWindowInFrontAlsoTheTitlePage)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, std::nullopt});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocument* made = newScreenplay(app);
    ASSERT_TRUE(made);
    ScreenplayDocumentWindow* window = windowOf(*made);
    NativeToolbarActionLabel* titlePage = toolbarItem(*window, u"Title Page"_s);
    ASSERT_TRUE(titlePage);
    titlePage->click();
    QWidget* titleWindow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().startsWith(u"Title Page"_s))
                    titleWindow = top;
            return titleWindow != nullptr;
        },
        20000));
    titleWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(titleWindow));

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : titleWindow, Qt::Key_W,
                    Qt::ControlModifier);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !titleWindow->isVisible(); }, 5000));
    EXPECT_TRUE(window->isVisible()) << "only the window in front closes";
}

TEST(AssemblyScriptsTest, AnOpenScriptFileTakesARandomIdOnceTheCloudLineageArrives)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.id = u"harbour-draft-2"_s;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. HARBOUR - DAWN"_s)};
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    ASSERT_TRUE(writeScript(path, model));
    ScreenplayDocument* document = openFile(path);
    ASSERT_TRUE(document);
    ASSERT_TRUE(windowOf(*document) && windowOf(*document)->isVisible());
    ASSERT_EQ(document->model().id, u"harbour-draft-2"_s) << "no lineage yet: the id stays";

    // The key unlocked, the library lists the cloud again and installs its lineage, which knows no such script.
    ASSERT_TRUE(assembly.setUpEncryption());
    app.libraryWindow().show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return NativeDocumentIdentity::isRandom(document->model().id); }, 20000));
    const QString fresh = document->model().id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return idOnDisk(path) == fresh; }, 20000))
        << "the unedited file is saved in place";
}

TEST(AssemblyScriptsTest, TheWatchdogHearsOfMemoryPressureAndWakingWhileItRuns)
{
    ApplicationAssembly assembly({});
    assembly.launch();
    NativeMainThreadWatchdog& watchdog = NativeMainThreadWatchdog::shared();
    EXPECT_FALSE(assembly.memoryPressure().isStarted());

    // A development build names no crash-report address, so its launch leaves the watchdog stopped; a
    // build with crash reports starts it with the crash-report client.
    watchdog.start();
    ASSERT_TRUE(assembly.memoryPressure().isStarted());
    ASSERT_TRUE(assembly.systemWake().isStarted());
    EXPECT_EQ(watchdog.hangTags().value(u"memory_pressure"_s), u"normal"_s);
    EXPECT_EQ(watchdog.hangTags().value(u"since_wake"_s), u"no_wake"_s);

    assembly.memoryPressure().report(NativeMemoryPressureLevel::warning);
    EXPECT_EQ(watchdog.hangTags().value(u"memory_pressure"_s), u"warning"_s);
    assembly.memoryPressure().report(NativeMemoryPressureLevel::critical);
    EXPECT_EQ(watchdog.hangTags().value(u"memory_pressure"_s), u"critical"_s);
    assembly.systemWake().wakeUp();
    EXPECT_EQ(watchdog.hangTags().value(u"since_wake"_s), u"under_10s"_s);

    // Stopped, it lets its sources go.
    watchdog.stop();
    EXPECT_FALSE(assembly.memoryPressure().isStarted());
    EXPECT_FALSE(assembly.systemWake().isStarted());

    // Started again, it hears them afresh: the pressure is normal until they say otherwise.
    watchdog.start();
    EXPECT_EQ(watchdog.hangTags().value(u"memory_pressure"_s), u"normal"_s);
    EXPECT_EQ(watchdog.hangTags().value(u"since_wake"_s), u"no_wake"_s);
    watchdog.stop();
}

TEST(AssemblyScriptsTest, TypingIsTakenInAsTheWatchdogsEditingOperation)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = newScriptWindow(app);
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    // What the main thread was running each time the typed text reached the script.
    QList<QList<NativeMainOperation>> runningAtChange;
    QObject::connect(document, &ScreenplayDocument::contentChanged, document,
                     [&] { runningAtChange.append(NativeMainThreadWatchdog::shared().runningOperations()); });

    ScreenplayTextView* text = window->editor()->textView();
    text->setSelectedRange({0, 0});
    QTest::keyClicks(text, u"INT. LIGHTHOUSE"_s);

    ASSERT_EQ(document->model().elements.constFirst().text(), u"INT. LIGHTHOUSE"_s);
    ASSERT_FALSE(runningAtChange.isEmpty());
    for (const QList<NativeMainOperation>& running : runningAtChange)
        EXPECT_TRUE(running.contains(NativeMainOperation::editing));
    EXPECT_TRUE(NativeMainThreadWatchdog::shared().runningOperations().isEmpty());
}
