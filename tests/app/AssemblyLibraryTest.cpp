// The library window as main assembles it, with fakes only at its edges: Recent lists the cloud scripts
// beside this computer's files and a file opened through a symbolic link once, the sign-in it asks for is the Account tab of Settings and holds the
// encryption sheet back until the writer is signed in, and the local copies of cloud scripts belong to the
// cloud column. After a restart Recent lists the private cloud script again and the shared one is in Shared
// with you, a quit while a first share is still opening its shared script included.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/sharing/NativeSharingSteps.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "library/NativeCloudCopiesModel.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryNotifications.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalRecentDocumentStore.h"
#include "library/LocalLibraryView.h"
#include "library/NativeCloudCopiesSection.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/Defaults.h"
#include "recovery/AutosavePreferences.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "settings/NativeAccountSettingsPane.h"
#include "settings/window/NativeSettingsView.h"
#include "service/NativeCloudCredentialStore.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

constexpr int Wait = 30'000;

LibraryWindow* shownLibrary()
{
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    if (!library)
        return nullptr;
    library->resize(1100, 720);
    library->show();
    return QTest::qWaitForWindowExposed(library) ? library : nullptr;
}

TEST(AssemblyLibrary, RecentListsTheCloudScriptsBesideTheFiles)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    AppTest::objects().cloudSyncPreferences().setNewScriptsUseAutoSave(false);
    ScreenplayDocument* file = newScreenplay(app);
    ASSERT_TRUE(file);
    ScreenplayDocument* cloud = newCloudScreenplay(app, service, assembly);
    ASSERT_TRUE(cloud);
    const QString cloudId = cloud->model().id;

    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    view.select(LibrarySource::local());
    LocalLibraryPane& recent = *view.localPane();
    const auto listsCloud = [&] {
        for (const LocalLibraryPane::RecentEntry& entry : recent.entries())
            if (entry.id() == u"cloud:"_s + cloudId)
                return true;
        return false;
    };
    const auto listsFile = [&] {
        for (const LocalLibraryPane::RecentEntry& entry : recent.entries())
            if (entry.file())
                return true;
        return false;
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return listsCloud() && listsFile(); }, Wait))
        << "subtitle: " << recent.subtitle().toStdString() << ", rows: " << recent.entries().size();
    EXPECT_EQ(recent.subtitle(), u"Scripts on This Computer and in Quirewell Cloud, each marked by where it lives."_s);
    EXPECT_EQ(recent.list()->model()->rowCount(), recent.entries().size()) << "every entry has its row on screen";
    // The writer comes back to the library (a script window shown sends it away).
    ASSERT_EQ(shownLibrary(), library);
    EXPECT_TRUE(recent.isVisible());
    savePicture(*library, u"library-recent-cloud-rows.png"_s);
}

std::optional<CloudLibraryRow> cloudRow(const QString& id)
{
    for (const CloudLibraryRow& row : AppTest::objects().cloudSync().cloudLibrary().rows())
        if (row.document.id == id)
            return row;
    return std::nullopt;
}

// The writer types in a cloud script with the cloud list on screen: once the service took the save, its row
// says so (its words and its time), without a Refresh.
TEST(AssemblyLibrary, TheCloudListFollowsTheWritersOwnSaves)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s});
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(assembly.setUpEncryption());
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ScreenplayDocument* script = newCloudScreenplay(app, service, assembly);
    ASSERT_TRUE(script);
    const QString id = script->model().id;
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    library->view().select(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloudRow(id) && cloudRow(id)->content.isReadable(); }, Wait));
    const CloudLibraryRow before = *cloudRow(id);
    const qsizetype revisions = service.keptRevisions(assembly.userId(), id).size();

    ScreenplayDocumentWindow* window = nullptr;
    for (QObject* shown : script->windows().main())
        if (auto* found = qobject_cast<ScreenplayDocumentWindow*>(shown))
            window = found;
    ASSERT_TRUE(window && window->editor());
    ScreenplayTextView* text = window->editor()->textView();
    text->setSelectedRange({0, 0});
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.keptRevisions(assembly.userId(), id).size() > revisions; }, Wait))
        << "the save reaches the service";

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return cloudRow(id) && cloudRow(id)->content.words > before.content.words; }, Wait))
        << "words listed: " << (cloudRow(id) ? cloudRow(id)->content.words : -1);
    EXPECT_GT(cloudRow(id)->document.updatedAt, before.document.updatedAt);
    savePicture(*library, u"library-cloud-row-after-save.png"_s);
}

TEST(AssemblyLibrary, TheSignInItAsksForIsTheAccountTabAndHoldsTheEncryptionSheetUntilSignedIn)
{
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    NativeAccessController& access = AppTest::objects().account().controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.hasCompletedInitialRestore(); }, Wait));
    // The writer looked at Privacy last time Settings was open.
    NativeSettingsView& settings = app.settingsWindow();
    settings.show();
    settings.select(NativeSettingsView::Tab::privacy);
    settings.hide();

    app.assembly().libraryNotifications().post(QString::fromLatin1(LibraryNotifications::signInRequested));

    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isVisible(); }, Wait));
    EXPECT_EQ(settings.selectedTab(), NativeSettingsView::Tab::account);
    EXPECT_TRUE(settings.accountPane() && settings.accountPane()->isVisible());
    EXPECT_TRUE(view.showsAccessSetup()) << "the sign-in is still asked for while the writer has not signed in";
    savePicture(settings, u"library-sign-in-account-tab.png"_s);

    // She signs in through the browser; the ask ends with it, and the encryption setup may show.
    service.setDeviceTiming(600, 1);
    access.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.state().userCode.has_value(); }, Wait));
    EXPECT_TRUE(view.showsAccessSetup());
    ASSERT_EQ(service.approve(*access.state().userCode, u"Ada Lind"_s, u"ada@example.org"_s), 200);
    ASSERT_TRUE(QTest::qWaitFor([] { return AppTest::objects().account().isSignedIn(); }, Wait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.showsAccessSetup(); }, Wait));

    // Asked again and Settings closed without signing in (she is signed in now, but closing alone ends it).
    settings.select(NativeSettingsView::Tab::general);
    settings.hide();
    app.assembly().libraryNotifications().post(QString::fromLatin1(LibraryNotifications::signInRequested));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isVisible(); }, Wait));
    EXPECT_EQ(settings.selectedTab(), NativeSettingsView::Tab::account);
    EXPECT_FALSE(view.showsAccessSetup()) << "a writer already signed in is not asked to wait";
}

TEST(AssemblyLibrary, ClosingSettingsWithoutSigningInEndsTheAsk)
{
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return AppTest::objects().account().controller().hasCompletedInitialRestore(); }, Wait));

    app.assembly().libraryNotifications().post(QString::fromLatin1(LibraryNotifications::signInRequested));
    NativeSettingsView& settings = app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isVisible(); }, Wait));
    ASSERT_TRUE(view.showsAccessSetup());

    settings.close();

    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.showsAccessSetup(); }, Wait));
}

// The copies of cloud scripts on this computer are the cloud column's: Recent does not show them, and the
// cloud column rescans them each time it shows.
TEST(AssemblyLibrary, TheLocalCopiesBelongToTheCloudColumn)
{
    ReferenceService service;
    ApplicationAssembly assembly({.service = &service});
    QuirewellApp& app = assembly.launch();
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = app.libraryWindow().view();
    NativeCloudCopiesSection* copies = view.cloudCopies();
    ASSERT_TRUE(copies);
    CloudLibraryView* cloudPane = view.cloudPane();
    ASSERT_TRUE(cloudPane);

    view.select(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloudPane->shows() == CloudLibraryView::Shows::connect; }, Wait));
    EXPECT_TRUE(cloudPane->isAncestorOf(copies)) << "below the invitation to connect";
    savePicture(*library, u"library-cloud-connect-copies.png"_s);
}

// Started while the service could not be reached and then listed again: the account key on this computer
// unlocks the scripts, also with the library window closed by then.
TEST(AssemblyLibrary, TheEncryptionStatusIsReadAgainOnceTheLibraryListsWithTheWindowClosed)
{
    using Kind = NativeEncryptionController::Status::Kind;
    QTemporaryDir data;
    ReferenceService service({data.filePath(u"service.sqlite"_s), true});
    ApplicationAssembly assembly({&service, u"ada@example.org"_s, true, 4127});
    ASSERT_TRUE(launchWhileTheServiceIsDown(service, assembly, u"ada@example.org"_s));
    NativeEncryptionController& encryption = AppTest::objects().encryption().controller();
    auto* library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
    ASSERT_TRUE(library);
    library->hide();

    service.startAgain();
    CloudDocumentLibrary& cloud = AppTest::objects().cloudSync().cloudLibrary();
    cloud.refresh();

    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud.state().kind == CloudLibraryState::Kind::loaded; }, Wait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return encryption.status().is(Kind::unlocked); }, Wait))
        << int(encryption.status().kind);
}

// After a first share the script is no longer a private cloud script: the library stops offering its
// private copy on this computer at once, not after a restart.
TEST(AssemblyLibrary, AFirstShareTakesThePrivateCopyOutOfTheLibrary)
{
    ReferenceService service;
    ApplicationAssembly assembly({&service, u"ada@example.org"_s, true, 5120});
    QuirewellApp& app = assembly.launch();
    NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AppTest::objects().account().isSignedIn() && coordinator.collaboration().enabled
                && AppTest::objects().encryption().controller().status().is(
                    NativeEncryptionController::Status::Kind::unlocked);
        },
        Wait));
    app.assembly().autosavePreferences().completeOnboarding(false, 15);
    ScreenplayDocument* script = newCloudScreenplay(app, service, assembly);
    ASSERT_TRUE(script);
    const QString id = script->model().id;
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    view.select(LibrarySource::cloud());
    NativeCloudCopiesModel& copies = view.cloudCopies()->model();
    const auto offered = [&] {
        for (const NativeCloudCopiesModel::Entry& entry : copies.entries())
            if (entry.copy.documentId == id)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(offered, Wait)) << "the private script's copy is listed";

    // Share asks for the script saved as this computer knows it (else it says "not saved yet"): the service
    // holding the revision is not enough, its answer may still be on the way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return NativeSharingSteps::savedAtService(*script); }, Wait));
    coordinator.share(script);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator.sharedWindows().isEmpty(); }, Wait));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !offered(); }, Wait)) << "the pre-share copy is still offered";
    savePicture(*library, u"library-after-first-share.png"_s);
}

// The writer opens a private cloud script and shares another, quits with Ctrl+Q and starts again on the same
// home: once the cloud library has listed, Recent holds the private script beside this computer's files. The
// shared one has left the cloud library and is in "Shared with you", not in Recent. The quit comes once the
// service lists the shared script, often before the window has become the shared script's: what the first
// application still awaited must not run on into the second.
TEST(AssemblyLibrary, AfterARestartRecentListsThePrivateCloudScriptAndSharedWithYouTheSharedOne)
{
    ReferenceService service;
    const QString email = u"ada@example.org"_s;
    QString privateId;
    QString sharedId;
    QHash<QString, QByteArray> keptKeyring;
    {
        ApplicationAssembly assembly({&service, email, true, 5121});
        QuirewellApp& app = assembly.launch();
        NativeCloudSyncCoordinator& coordinator = AppTest::objects().cloudSync().coordinator();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return AppTest::objects().account().isSignedIn() && coordinator.collaboration().enabled
                    && encryption().status().is(NativeEncryptionController::Status::Kind::unlocked);
            },
            Wait));
        app.assembly().autosavePreferences().completeOnboarding(false, 15);
        ScreenplayDocument* opened = newCloudScreenplay(app, service, assembly);
        ASSERT_TRUE(opened);
        privateId = opened->model().id;
        ScreenplayDocument* shared = newCloudScreenplay(app, service, assembly);
        ASSERT_TRUE(shared);
        sharedId = shared->model().id;
        ASSERT_TRUE(QTest::qWaitFor([&] { return NativeSharingSteps::savedAtService(*shared); }, Wait));
        coordinator.share(shared);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed(sharedId).has_value(); }, Wait));

        ASSERT_TRUE(bringForward(*windowOf(opened)));
        press(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return assembly.quitRequests() == 1; }, Wait));
        // What the keyring keeps for the next launch: the account key (the session is signed in afresh).
        keptKeyring = assembly.keyring().items;
        keptKeyring.remove(MemoryKeychain::key(NativeCloudCredentialStore::service(), u"session"_s));
    }

    ApplicationAssembly again({&service, email});
    again.keyring().items.insert(keptKeyring);
    again.launch();
    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    view.select(LibrarySource::local());
    LocalLibraryPane& recent = *view.localPane();
    const auto inRecent = [&](const QString& id) {
        for (const LocalLibraryPane::RecentEntry& entry : recent.entries())
            if (entry.id() == u"cloud:"_s + id)
                return true;
        return false;
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return inRecent(privateId); }, Wait))
        << "subtitle: " << recent.subtitle().toStdString() << ", rows: " << recent.entries().size();
    EXPECT_FALSE(recent.showsEmptyState());
    EXPECT_FALSE(inRecent(sharedId));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(sharedId).has_value(); }, Wait))
        << "the shared script is not in Shared with you after the restart";
    settle();
    savePicture(*library, u"library-recent-after-a-restart.png"_s);
}

} // namespace

// A script opened through a symbolic link, saved, and opened again by its own name from the library is one
// file: Recent lists it once, by the file's name, and a row stored earlier under the link's name is that
// same row.
TEST(AssemblyLibrary, RecentListsAFileOpenedThroughALinkOnceAsTheFile)
{
    // Recent lists the screenplay folder too: only this test's script, not one an earlier test of the
    // process made there with "New Screenplay".
    const auto screenplays = LocalDocumentLibrary::ensureLibraryDirectory();
    ASSERT_TRUE(screenplays);
    for (const QFileInfo& left : QDir(*screenplays).entryInfoList({u"*.qwg"_s}, QDir::Files))
        ASSERT_TRUE(QFile::remove(left.filePath()));
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"Scripts"_s));
    const QString file = QFileInfo(folder.filePath(u"Scripts"_s)).canonicalFilePath() + u"/Lighthouse.qwg"_s;
    ASSERT_TRUE(writeScript(file, QuirewellDocumentModel::blank(u"Lighthouse"_s)));
    const QString link = folder.filePath(u"Lighthouse-link.qwg"_s);
    ASSERT_TRUE(QFile::link(file, link));
    // What an earlier version of the program stored when the writer opened the link.
    Defaults::standard().setStringList(QString::fromLatin1(LocalRecentDocumentStore::key), {link});

    ScreenplayDocument* document = openFile(link);
    ASSERT_TRUE(document && !document->windows().main().isEmpty());
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().first());
    ASSERT_TRUE(window && window->editor());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    QTest::keyClicks(text, u"EXT. CLIFF - DAY"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->isEdited(); }, Wait));
    app.menuCommands().action(u"save"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isEdited(); }, Wait));
    app.localLibrary().open(file);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList stored = LocalRecentDocumentStore::paths(Defaults::standard());
            return !stored.isEmpty() && stored.first() == file;
        },
        Wait))
        << "the library's open is not recorded";

    LibraryWindow* library = shownLibrary();
    ASSERT_TRUE(library);
    LocalLibraryView& view = library->view();
    view.select(LibrarySource::local());
    // The listing as it stands now: a refresh's result (which may come before refresh() returns).
    QSignalSpy listed(&app.localLibrary(), &LocalDocumentLibrary::documentsChanged);
    app.localLibrary().refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.isEmpty(); }, Wait));

    QStringList rows;
    for (const LocalLibraryPane::RecentEntry& entry : view.localPane()->entries())
        if (entry.file())
            rows.append(entry.file()->title + u" "_s + entry.file()->path);
    EXPECT_EQ(rows, QStringList{u"Lighthouse "_s + file}) << rows.join(u" | "_s).toStdString();
    EXPECT_EQ(view.localPane()->list()->model()->rowCount(), view.localPane()->entries().size());
    savePicture(*library, u"library-recent-one-row-for-a-linked-file.png"_s);
}
