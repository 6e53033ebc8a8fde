// The library window's moves against the reference service, through the application's own sheets: a cloud
// script moved to this computer and back, each question answered by its button and gone after it, and a
// token the service no longer takes leaving the window disconnected with the token gone.
#include "LibraryTestSupport.h"

#include "app/QuirewellCloudSync.h"
#include "app/QuirewellDocuments.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EERandom.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentServices.h"
#include "layout/ScreenplayMeasure.h"
#include "library/CloudLibraryCoordination.h"
#include "library/CloudLibraryView.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "platform/SerialExecutor.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/ScreenplayVersionStore.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Searches all of the application's widgets, so a caller need not know the dialog's parent. Hidden
// dialogs are skipped, and nullptr means that none is showing. allWidgets() has no defined order,
// so the result is certain only while at most one dialog of the type is visible.
template<typename Dialog> Dialog* shownDialog()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Compares the whole text, ellipsis character included, and looks only at the menu's own actions,
// not into submenus. The first match wins; without one the result is nullptr.
QAction* action(const QMenu& menu, const QString& text)
{
    for (QAction* candidate : menu.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Pending events run first, so that outstanding layout and painting are done before the picture is
// taken. The check fails only if no picture can be written: its content is not compared with
// anything.
void save(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + u"/"_s + name));
}

// Waits for the question the coordinator asks, saves its picture, and answers it with the button of that
// title; the sheet must then be gone.
void answer(const QString& message, const QString& button, const QString& picture)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and may report follow-up failures. The long limit leaves room for work at the service before
    // the question appears.
    ASSERT_TRUE(QTest::qWaitFor([] { return shownDialog<QMessageBox>() != nullptr; }, 20'000));
    // Closing the box may also delete it. The QPointer then turns null, which lets the last wait
    // count both a hidden and a deleted box as gone.
    const QPointer<QMessageBox> box = shownDialog<QMessageBox>();
    EXPECT_EQ(box->text(), message);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "a sheet on the script's window";
    save(*box, picture);
    QAbstractButton* chosen = nullptr;
    // The button is found by its visible title, so a changed wording fails here as well as a
    // missing button.
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == button)
            chosen = candidate;
    ASSERT_NE(chosen, nullptr) << button.toStdString();
    chosen->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }));
}

} // namespace

// Builds the library's parts around one signed-in account: access, open documents, the sync
// coordinator, and the cloud and local lists. SetUp stops short of the window, so a test can first
// make scripts in the cloud; cloudMenu() goes through the window and needs openWindow() before it.
// Members are destroyed in reverse order of declaration, so the service, the network and the key
// outlive the objects built on them.
class CloudLibraryMovesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process. Fixing it keeps text formatted by
        // locale the same on each computer, and TearDown puts the system's back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The opened rows are reached through a static accessor and so outlast a single test.
        // Without the reset, rows opened by an earlier test could be taken for this one's.
        CloudLibraryDecryption::OpenedRows::opened().reset();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // account that has no encryption.
        ASSERT_EQ(service.enrollEncryption(account.token), 201);
        // The private home's data folder, where the Trash is made.
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME"));
        // Both the save panel's target and the path from newFilePath lie in this folder, so it has
        // to exist before a script is moved there.
        QDir().mkpath(home.screenplays());
        preferences.completeOnboarding(true, 15);
        // The token goes into two separate stores: the coordinator and the cloud library share
        // this one, while the access controller reads its own. What one side does to its stored
        // token therefore leaves the other store as it was.
        credentials->setToken(account.token);
        accessCredentials->setToken(account.token);

        // Signed in on this computer already: the identity is kept and the token stored.
        identity->keep({account.userId, u"writer@example.test"_s, u"Test Writer"_s});
        NativeAccessController::Services accessServices{std::make_shared<ManualAccessAPI>(),
                                                        accessCredentials,
                                                        identity,
                                                        clock.get(),
                                                        [](const QUrl&) { return true; },
                                                        {},
                                                        &accessQueue};
        access = std::make_unique<NativeAccessController>(std::move(accessServices), true);
        // The window takes its account from this controller. Waiting for the account state keeps a
        // slow start from looking like a window that is not signed in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return access->state().kind == NativeAccessState::Kind::account; }));

        documentServices.clock = clock;
        documentServices.saveQueue = std::make_shared<SerialExecutor>(u"test saves"_s);
        documentServices.measure = ScriptMeasure{ScreenplayMeasure()};
        documentServices.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        documents = std::make_unique<ScreenplayDocumentController>(documentServices);

        // One client serves both the sync calls and the library calls. It is given the addresses
        // of the network manager and the log, which are therefore declared among the first
        // members.
        const NativeCloudAPIClient client{service.baseUrl(), &network, {&log}};
        NativeCloudSyncCoordinator::Dependencies deps;
        deps.api = std::make_shared<NativeCloudSyncCalls>(client);
        deps.credentials = credentials;
        deps.root = root.path();
        deps.versions = std::make_shared<ScreenplayVersionStore>(root.filePath(u"Versions"_s));
        // The key is asked for through a function that reads the fixture's member, the same key
        // that openWindow() hands to the cloud library. Scripts sealed on one side can so be
        // opened on the other.
        deps.key = [this]() -> std::optional<CloudLibraryDecryption::Key> { return key; };
        deps.signedIn = [] { return true; };
        deps.documents = documents.get();
        deps.presenter = &presenter;
        // A given directory wins; otherwise the file goes into the home's screenplays folder, so
        // the title "Pilot" becomes Pilot.qwg there.
        deps.newFilePath = [this](const QString& title, const std::optional<QString>& directory) {
            return std::optional(QDir(directory.value_or(home.screenplays())).filePath(title + u".qwg"_s));
        };
        coordinator = std::make_unique<NativeCloudSyncCoordinator>(std::move(deps));
        coordinator->setRecordsRecentFiles(false);

        CloudDocumentLibraryServices services;
        services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(client);
        services.credentials = credentials;
        services.newFolderAvailability = [] { return NativeAutoSaveAvailability::available(); };
        cloud = std::make_unique<CloudDocumentLibrary>(std::move(services));
        library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
        // What the application wires between them: every change of the scripts reloads both lists.
        QObject::connect(coordinator.get(), &NativeCloudSyncCoordinator::cloudLibraryNeedsRefresh, cloud.get(),
                         [this] { cloud->refresh(); });
        // The library is the context object, so the connection ends with it. It is declared after
        // the coordinator and destroyed before it, and a signal sent in between finds no lambda to
        // run.
        QObject::connect(coordinator.get(), &NativeCloudSyncCoordinator::localLibraryNeedsRefresh, library.get(),
                         [this] { library->refresh(); });
    }

    // The window goes first, because it was given the library by reference and the cloud library
    // and access controller by pointer. Closing the documents is waited for, so that it ends while
    // the services they use are still there.
    void TearDown() override
    {
        window.reset();
        waitForTask(documents->closeAllDocuments());
        QLocale::setDefault(QLocale::system());
    }

    void openWindow()
    {
        window = std::make_unique<LibraryWindow>(*library, preferences, clock);
        // This half carries plain pointers and owns nothing: the fixture keeps the cloud library,
        // the access controller and the coordinator alive for as long as the window exists.
        LocalLibraryView::Cloud half;
        half.library = cloud.get();
        half.access = access.get();
        half.coordination = CloudLibraryCoordination::of(coordinator.get());
        window->view().setCloud(std::move(half));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        cloud->useAccountKey(key.account, key.userId);
        reload();
    }

    // Loading has two stages: the list of documents arrives, and then each document gets its row.
    // Going on after the first wait could meet one document and no row yet, and the tests index
    // into the rows.
    void reload()
    {
        cloud->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->state().kind == CloudLibraryState::Kind::loaded; }, 20'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->rows().size() == cloud->documents().size(); }, 20'000));
    }

    // A cloud script made here and accepted by the service, its window closed again.
    QString madeInTheCloud(const QString& title)
    {
        // A failed ASSERT cannot leave a function that returns a value, so an EXPECT and an early
        // return stand in for it. The caller sees the failure as an empty id.
        ScreenplayDocument* made = coordinator->createScript(title, std::nullopt, true);
        EXPECT_NE(made, nullptr);
        if (!made)
            return {};
        // The id is read before the document is closed; after that, `made` is not touched again.
        const QString id = made->model().id;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // A record alone is not enough: the script counts as accepted only once its record
                // has a revision. Closing it earlier could leave the service without the script
                // that the test then looks for.
                const auto record = coordinator->account()->store->record(id);
                return record && record->revision.has_value();
            },
            20'000));
        EXPECT_TRUE(waitForTask(ScreenplayDocumentController::closeDocument(made)));
        return id;
    }

    // The cloud pane's or the recent list's menu of the row showing `id`.
    std::unique_ptr<QMenu> cloudMenu(const QString& id)
    {
        // The menu is made for a row index, so the id is first looked up among the current rows,
        // and the index holds only until the rows change. The menu gets no parent, which leaves
        // the caller as its sole owner. An id without a row gives nullptr.
        window->view().select(LibrarySource::cloud());
        CloudLibraryView& pane = *window->view().cloudPane();
        for (int index = 0; index < cloud->rows().size(); ++index)
            if (cloud->rows()[index].document.id == id)
                return std::unique_ptr<QMenu>(pane.makeContextMenu(index, nullptr));
        return nullptr;
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    // The initialiser calls the service, so the service has to be declared above. The key below
    // takes its user id from this account in turn.
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    // Each test gets new random bytes of exactly the length the key type asks for, so nothing
    // sealed in one test can be opened with the key of another.
    CloudLibraryDecryption::Key key{std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(
                                        E2EERandom::bytes(E2EEAccountKey::Length))),
                                    account.userId};
    QTemporaryDir root;
    LibraryHome home;
    RecordingOpening opening;
    RecordingDesktop desktop;
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(24 * 60));
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    std::shared_ptr<InMemoryCredentials> accessCredentials = std::make_shared<InMemoryCredentials>();
    SerialExecutor accessQueue{u"test credentials"_s};
    std::shared_ptr<NativeAccountIdentityStore> identity = std::make_shared<NativeAccountIdentityStore>(
        root.filePath(u"account.json"_s), std::make_shared<ManualAccessAPI>(), [this] { return clock->now(); });
    std::unique_ptr<NativeAccessController> access;
    // The application's windows as the coordinator asks through them (the application's documents hold none).
    QuirewellDocuments appDocuments;
    // The coordinator is given this object's address, so the presenter is declared before it and
    // destroyed after it. The same holds for the document controller below.
    QuirewellCloudSync presenter{{.documents = appDocuments}};
    ScreenplayDocumentServices documentServices;
    std::unique_ptr<ScreenplayDocumentController> documents;
    std::unique_ptr<NativeCloudSyncCoordinator> coordinator;
    std::unique_ptr<CloudDocumentLibrary> cloud;
    std::unique_ptr<LocalDocumentLibrary> library;
    std::unique_ptr<LibraryWindow> window;
};

// Follows one script both ways. It starts as the only cloud row, becomes Pilot.qwg while the cloud
// list empties, and ends as one cloud row under a new id. Each leg builds on the state the one
// before it left, so the steps cannot be reordered.
TEST_F(CloudLibraryMovesWindowTest, aCloudScriptMovesToThisComputerAndBackThroughTheWindowsSheets)
{
    const QString id = madeInTheCloud(u"Pilot"_s);
    ASSERT_FALSE(id.isEmpty());
    openWindow();
    ASSERT_EQ(cloud->rows().size(), 1);

    // To this computer: the question, then the save panel, both on the script's window.
    std::unique_ptr<QMenu> menu = cloudMenu(id);
    ASSERT_NE(menu, nullptr);
    QAction* toHere = action(*menu, u"Move to This Computer…"_s);
    ASSERT_NE(toHere, nullptr);
    toHere->trigger();
    answer(u"Turn off AutoSave for “Pilot”?"_s, u"Choose Location…"_s, u"autosave-turn-off-question.png"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownDialog<QFileDialog>() != nullptr; }, 20'000));
    const QPointer<QFileDialog> panel = shownDialog<QFileDialog>();
    EXPECT_EQ(panel->windowTitle(), u"Choose where to keep “Pilot” on this computer."_s);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), u"Save Here"_s);
    save(*panel, u"autosave-save-panel.png"_s);
    const QString path = QDir(home.screenplays()).filePath(u"Pilot.qwg"_s);
    panel->selectFile(path);
    QPushButton* saveHere = nullptr;
    // The button is looked up among the panel's child widgets, which works with Qt's own file
    // dialog but not with a platform's native one.
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == u"Save Here"_s)
            saveHere = button;
    ASSERT_NE(saveHere, nullptr);
    saveHere->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel || !panel->isVisible(); }));

    ScreenplayDocument* document = nullptr;
    // The script's window was closed earlier, so the test finds the document opened for the move
    // by its file path. The file is checked as well, since an open document with that path does
    // not prove that anything is on disk.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ScreenplayDocument* open : documents->documents())
                if (open->filePath() == path)
                    document = open;
            return document != nullptr && QFile::exists(path);
        },
        20'000));
    EXPECT_EQ(document->storage(), NativeScriptStorage::ThisComputer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->rows().isEmpty(); }, 20'000)) << "archived at the service";
    // The way back starts from the first local document, so the local list must have caught up
    // with the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->documents().isEmpty(); }, 20'000));
    EXPECT_EQ(library->documents().first().path, path);

    // And back: the recent list's menu of the file, the question, the file to the Trash.
    window->view().select(LibrarySource::local());
    LocalLibraryPane& recent = *window->view().localPane();
    std::unique_ptr<QMenu> fileMenu(recent.makeContextMenu(library->documents().first(), nullptr));
    QAction* toCloud = action(*fileMenu, u"Move to Quirewell Cloud…"_s);
    ASSERT_NE(toCloud, nullptr);
    toCloud->trigger();
    answer(u"Turn on AutoSave for “Pilot”?"_s, u"Turn On AutoSave"_s, u"autosave-turn-on-question.png"_s);

    // `document` is the same object as before: the open script changes its storage in place and is
    // not replaced by another document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->storage() == NativeScriptStorage::Cloud; }, 20'000));
    EXPECT_FALSE(QFile::exists(path)) << "the file went to the Trash";
    // The file was a script of its own: it came back under its own id, and the archived one stays archived.
    EXPECT_NE(document->model().id, id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->rows().size() == 1; }, 20'000));
    EXPECT_EQ(cloud->rows().first().document.id, document->model().id);
    EXPECT_EQ(cloud->rows().first().content.title, u"Pilot"_s);
    // The cloud list no longer shows the first script, so its fate is read from the service
    // itself, under the old id. It still answers, with archived set: the move away archives and
    // does not delete.
    const QJsonObject old = service.sendJson("GET", "/api/documents/" + id.toUtf8(), {}, account.token).json();
    EXPECT_TRUE(old.value(u"document"_s)[u"archived"_s].toBool());
    // Both questions have been answered and closed by now, so a message box still visible could
    // only be one that the test did not expect.
    EXPECT_EQ(shownDialog<QMessageBox>(), nullptr) << "no error was shown";
}

TEST_F(CloudLibraryMovesWindowTest, aTokenTheServiceNoLongerTakesDisconnectsTheWindowAndIsGone)
{
    openWindow();
    window->view().select(LibrarySource::cloud());
    CloudLibraryView& pane = *window->view().cloudPane();
    // No script was made in this test, so an empty list also counts as showing documents. The
    // change to the connect page below can then come only from the refused token.
    ASSERT_EQ(pane.shows(), CloudLibraryView::Shows::documents);

    // Signed out elsewhere: the service refuses the token.
    ASSERT_EQ(service.sendJson("POST", "/api/auth/sign-out", {}, account.token).status, 204);
    // Nothing tells the window of the sign-out. It learns of it from this refresh, whose request
    // carries the refused token.
    cloud->refresh();

    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->state() == CloudLibraryState::disconnected(); }, 20'000));
    // The result has two layers: whether the read worked, and whether there is a token. A failed
    // read is turned into the text "read failed", so the check passes only when the store was read
    // and held no token.
    EXPECT_EQ(credentials->loadSessionToken().value_or(u"read failed"_s), std::nullopt);
    EXPECT_EQ(pane.shows(), CloudLibraryView::Shows::connect);
    EXPECT_TRUE(pane.connectButton()->isVisible());
    save(*window, u"library-window-cloud-signed-out.png"_s);
}
