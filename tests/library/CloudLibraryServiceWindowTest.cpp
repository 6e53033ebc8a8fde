// The library window's folders against the reference service: made, renamed (a taken name refused),
// filled and deleted through the window, and a move the service refuses undone with the inline line.
#include "LibraryTestSupport.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/library/CloudLibraryOpenedRows.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "library/CloudFolderNameSheet.h"
#include "library/CloudLibraryView.h"
#include "library/CloudMoveToFolderMenu.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "recovery/AutosavePreferences.h"
#include "reporting/support/NativeSupportLog.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each call builds a new object from the same 32 bytes. The key that seals a script in upload()
// therefore equals the one the library opens it with, though the pointers differ.
std::shared_ptr<const E2EEAccountKey> accountKey()
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
}

// Sees only the direct actions of the menu it is given. An entry in a submenu needs that submenu
// passed in, as the test does for the folder names.
QAction* cloudLibraryServiceWindowAction(const QMenu& menu, const QString& text)
{
    for (QAction* candidate : menu.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

// SetUp leaves the libraries and the window to open(), so that a test can first put scripts into
// the service and find them in the first load. There is no sync coordinator here: scripts reach
// the service through upload(), and only the folder side of the window is exercised.
class CloudLibraryServiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CloudLibraryDecryption::OpenedRows::opened().reset();
        preferences.completeOnboarding(true, 15);
        credentials->setToken(account.token);
    }
    void TearDown() override
    {
        window.reset();
        QLocale::setDefault(QLocale::system());
    }

    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log}}; }

    void upload(const QString& id, const QString& title)
    {
        // The title is pasted into the JSON as it stands, so it must hold no quotes or
        // backslashes.
        const QByteArray meta = R"({"title":")" + title.toUtf8() + R"(","pages":1,"words":2})";
        // The script is sealed for the same id and user under which it is then saved and later
        // opened.
        const auto sealed = *NativeSealedDocument::seal("{}", meta, id, 1, *accountKey(), account.userId);
        const auto saved = waitForTask(NativeCloudSyncCalls(client()).saveSealed(id, std::nullopt, u"m-"_s + id, sealed,
                                                                                 std::nullopt, account.token));
        ASSERT_TRUE(saved && saved->kind == NativeCloudSaveResult::Kind::saved);
    }

    void open()
    {
        library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
        CloudDocumentLibraryServices services;
        services.libraryAPI = std::make_shared<NativeCloudLibraryCalls>(client());
        services.credentials = credentials;
        services.newFolderAvailability = [] { return NativeAutoSaveAvailability::available(); };
        cloud = std::make_unique<CloudDocumentLibrary>(std::move(services));
        cloud->useAccountKey(accountKey(), account.userId);
        window = std::make_unique<LibraryWindow>(*library, preferences, clock);
        LocalLibraryView::Cloud half;
        half.library = cloud.get();
        half.coordination.autoSaveAvailability = [] { return NativeAutoSaveAvailability::available(); };
        window->view().setCloud(std::move(half));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // No encryption controller here: the key is the test's.
        cloud->useAccountKey(accountKey(), account.userId);
        // The spy has to exist before the refresh starts, or a quick load could finish unseen. A
        // finished load does not yet mean finished rows, hence the second wait for one row per
        // document.
        QSignalSpy finished(cloud.get(), &CloudDocumentLibrary::loadFinished);
        cloud->refresh();
        ASSERT_TRUE(finished.wait(10'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->rows().size() == cloud->documents().size(); }));
    }

    // Types the name into the open folder sheet and saves; waits for the outcome.
    void saveSheet(const QString& name)
    {
        CloudFolderNameSheet* sheet = window->view().folderSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->nameField()->setText(name);
        // The signal comes after a refused save as well as after a successful one. Callers tell
        // them apart by folderSheet(): nullptr after a success, the sheet still open after a
        // refusal.
        QSignalSpy finished(sheet, &CloudFolderNameSheet::saveFinished);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(10'000));
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    // Runs as a member initialiser, after the account it needs. It can only record the outcome
    // there, so the test asserts it first.
    bool enrolled = service.enrollEncryption(account.token) == 201;
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    LibraryHome home;
    RecordingOpening opening;
    RecordingDesktop desktop;
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(24 * 60));
    std::unique_ptr<LocalDocumentLibrary> library;
    std::unique_ptr<CloudDocumentLibrary> cloud;
    std::unique_ptr<LibraryWindow> window;
};

// Each part uses what the one before it left: the two folders, the rename, the filed script, the
// refused move and at last the deletion.
TEST_F(CloudLibraryServiceWindowTest, foldersAreMadeRenamedFilledAndDeletedThroughTheWindow)
{
    ASSERT_TRUE(enrolled);
    upload(u"script-1"_s, u"Pilot"_s);
    open();
    LocalLibraryView& view = window->view();

    // Two folders; the second name is then refused for a rename.
    QTest::mouseClick(view.newFolderButton(), Qt::LeftButton);
    // The spaces at both ends go and the inner run shrinks to one, so this is expected back as
    // "Act One".
    saveSheet(u"  Act   One "_s);
    EXPECT_EQ(view.folderSheet(), nullptr);
    QTest::mouseClick(view.newFolderButton(), Qt::LeftButton);
    saveSheet(u"Act Two"_s);
    ASSERT_EQ(cloud->folderRows().size(), 2);
    // The order of the folder rows is not assumed: if the first one is not "Act One", the last is
    // taken. The row is a copy and keeps the old name after the rename, so later steps use only
    // its folder id.
    CloudLibraryFolderRow one = *cloud->folderRow(cloud->folderRows().first().folder.id);
    if (one.content.name != u"Act One"_s)
        one = cloud->folderRows().last();
    EXPECT_EQ(one.content.name, u"Act One"_s) << "the name is normalised before it is sealed";

    std::unique_ptr<QMenu> menu(view.folderMenu(one, nullptr));
    cloudLibraryServiceWindowAction(*menu, u"Rename…"_s)->trigger();
    saveSheet(u"Act Two"_s);
    ASSERT_NE(view.folderSheet(), nullptr);
    EXPECT_TRUE(view.folderSheet()->isVisible());
    EXPECT_EQ(view.folderSheet()->messageLabel()->text(), u"A folder with that name already exists."_s);
    // The refused sheet is still open, so this types over the taken name and saves the same rename
    // again.
    saveSheet(u"Act 1"_s);
    EXPECT_EQ(view.folderSheet(), nullptr);
    EXPECT_EQ(cloud->folderRow(one.folder.id)->content.name, u"Act 1"_s);

    // File the script through its menu, then a move to a folder deleted elsewhere is undone.
    view.select(LibrarySource::cloud());
    CloudLibraryView& pane = *view.cloudPane();
    std::unique_ptr<QMenu> rowMenu(pane.makeContextMenu(0, nullptr));
    auto* move = rowMenu->findChild<CloudMoveToFolderMenu*>();
    ASSERT_NE(move, nullptr);
    cloudLibraryServiceWindowAction(*move, u"Act 1"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->documents().first().folderId == one.folder.id; }));
    // With two folders in the list, the other one is whichever does not have the id of `one`.
    const QString two = cloud->folderRows().first().folder.id == one.folder.id ? cloud->folderRows().last().folder.id
                                                                               : cloud->folderRows().first().folder.id;
    // Deleted directly at the service, so the window does not know of it yet and still offers "Act
    // Two" in the menu built next.
    ASSERT_EQ(service.sendJson("DELETE", "/api/folders/" + two.toUtf8(), {}, account.token).status, 204);
    std::unique_ptr<QMenu> again(pane.makeContextMenu(0, nullptr));
    cloudLibraryServiceWindowAction(*again->findChild<CloudMoveToFolderMenu*>(), u"Act Two"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->inlineMessage().has_value(); }));
    // The script must return to the folder it was in before, "Act 1", and not fall back to
    // Unfiled.
    EXPECT_EQ(cloud->documents().first().folderId, one.folder.id) << "the refused move is undone";
    EXPECT_TRUE(pane.footer()->isVisible());
    EXPECT_EQ(pane.footerMessage()->text(),
              u"That script or folder is no longer in Quirewell Cloud. Refresh to see the latest."_s);

    // Delete "Act 1": its script moves to Unfiled, here and at the service.
    view.confirmDelete(*cloud->folderRow(one.folder.id));
    // The spy is set up before the click, so the end of the deletion cannot pass unnoticed. The
    // confirmation's button is then found by its title.
    QSignalSpy ended(&view, &LocalLibraryView::folderDeleteFinished);
    for (QAbstractButton* button : view.deleteConfirmation()->buttons())
        if (button->text() == u"Delete"_s)
            button->click();
    ASSERT_TRUE(ended.wait(10'000));
    EXPECT_EQ(view.deleteFailure(), nullptr);
    EXPECT_FALSE(cloud->folderRow(one.folder.id).has_value());
    EXPECT_EQ(cloud->documents().first().folderId, std::nullopt);
    // The checks above look at what the window's library holds after the deletion. This reload
    // replaces that with the service's answer, and repeating them shows that both agree.
    QSignalSpy reloaded(cloud.get(), &CloudDocumentLibrary::loadFinished);
    cloud->refresh();
    ASSERT_TRUE(reloaded.wait(10'000));
    EXPECT_EQ(cloud->documents().first().folderId, std::nullopt);
    EXPECT_FALSE(cloud->folderRow(one.folder.id).has_value());
}
