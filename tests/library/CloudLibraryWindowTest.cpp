/*
 * Drives the library window, with its sidebar, Recent list and cloud pane, against a scripted
 * cloud API, and checks what the writer sees, what a screen reader hears and what the keyboard
 * reaches. A test first fills the API's listing and sets the fixture's plain pointers, then calls
 * open(), which builds the local library, the cloud library and the window, and routes their
 * callbacks into lists the fixture records. Actions go in as clicks, keys or menu triggers;
 * replies come back through the event loop, so a test waits for a condition before it checks. A
 * test that lends the window an object of its own resets the window before that object goes.
 */
#include "FakeCloudLibraryAPI.h"
#include "LibraryTestSupport.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "cloud/stores/CloudCopyFixtures.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "crypto_screens/ScreensControllerTesting.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto_screens/CloudEncryptionBanner.h"
#include "crypto_screens/CloudEncryptionNotices.h"
#include "crypto_screens/NotEncryptedYetLabel.h"
#include "crypto_screens/SupportCodeLine.h"
#include "library/CloudFolderNameSheet.h"
#include "library/CloudFolderSidebarLabel.h"
#include "library/CloudLibraryView.h"
#include "library/CloudMoveToFolderMenu.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryRowDelegate.h"
#include "library/LibraryRowModel.h"
#include "library/LibraryStyle.h"
#include "library/LibraryWindow.h"
#include "library/NativeCloudCopiesModel.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/LocalLibraryPane.h"
#include "library/LocalLibraryView.h"
#include "recovery/AutosavePreferences.h"
#include "platform/SerialExecutor.h"
#include "errors/NativeAPIFailure.h"
#include "service/NativeAccountIdentityStore.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ModelChangeLog.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPixmap>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Every script made here has the same counts, so its caption reads "12 pages, 3400 words". The
// encryption version keeps its default, which makes the script count as stored in plain; a test
// that wants an encrypted one sets encVersion to 1 on the result.
CloudLibraryDocument document(const QString& id, const QString& title, const QDateTime& updatedAt,
                              std::optional<QString> folderId = std::nullopt)
{
    CloudLibraryDocument result;
    result.id = id;
    result.title = title;
    result.pages = 12;
    result.words = 3400;
    result.revision = 1;
    result.createdAt = u"2024-01-01T00:00:00Z"_s;
    result.updatedAt = updatedAt;
    // No folder means the script is counted under Unfiled, which the folder tests rely on.
    result.folderId = std::move(folderId);
    return result;
}

// Gives an equal key on every call, built from 32 equal bytes. The result of fromRawRepresentation
// is dereferenced at once, so the length must stay one that it accepts.
std::shared_ptr<const E2EEAccountKey> cloudLibraryWindowAccountKey()
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x42')));
}

// Flattens a menu into strings so that one comparison checks wording, order and grouping. A
// separator becomes "-": Open, a separator and Move to Folder read as "Open", "-", "Move to
// Folder". A submenu adds its title alone; its own entries need a second call on the submenu.
QStringList actionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* cloudLibraryWindowAction : menu.actions())
        texts.append(cloudLibraryWindowAction->isSeparator() ? u"-"_s : cloudLibraryWindowAction->text());
    return texts;
}

// Matches the whole text, the single ellipsis character included, and returns the first hit. The
// result is null when nothing matches, and callers use it without a check, so the text passed must
// be exactly what the menu shows.
QAction* cloudLibraryWindowAction(const QMenu& menu, const QString& text)
{
    for (QAction* candidate : menu.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// An account controller of its own for a sign-in the test answers by hand, with the given browser.
struct SigningIn {
    // The body runs once all members are initialised, so it can use folder, clock, queue and api
    // although they are declared further down. The time callback captures this, so the object has
    // to stay where it was built. The browser function's return value tells the controller whether
    // a browser opened.
    explicit SigningIn(std::function<bool(const QUrl&)> browser)
    {
        auto identity = std::make_shared<NativeAccountIdentityStore>(folder.filePath(u"account.json"_s), api,
                                                                     [this] { return clock.now(); });
        // The controller gets its own empty credentials, apart from the fixture's. A test that
        // wants the whole window signed out must clear the fixture's token as well.
        controller = std::make_unique<NativeAccessController>(
            NativeAccessController::Services{
                api, std::make_shared<InMemoryCredentials>(), identity, &clock, std::move(browser), {}, &queue},
            true);
    }

    QTemporaryDir folder;
    ManualClock clock;
    SerialExecutor queue{u"test credentials"_s};
    // Shared by the identity store and the controller. The test keeps its own hold on it to answer
    // the device code request when it chooses.
    std::shared_ptr<ManualAccessAPI> api = std::make_shared<ManualAccessAPI>();
    // Declared last so that it is destroyed first: it was given plain pointers to clock and queue,
    // which must still be there while it shuts down.
    std::unique_ptr<NativeAccessController> controller;
};

// Scripts shared with the writer, each described by its title, its status and the folder it is given, as the
// shared library describes its rows.
class ListedShares final : public SharedWithYouSource {
public:
    // Both lists are handed out as they stand at the moment of the call. A test edits them in
    // place, then calls tell() to have the window read them again.
    QList<Entry> listed;
    QList<Entry> inTrash;
    // Decides whether an entry is shown at all: an id in a list but not in this table gets no row.
    QHash<QString, QString> titles;
    QSet<QString> unread;
    // An id in here turns its row into a locked one: the lock symbol, the locked flag and the
    // muted look all follow from it.
    QSet<QString> locked;
    // An id is added on every call, repeats included, so a test can count how often a script was
    // opened as well as which one.
    QStringList openedIds;
    QStringList restoredIds;

    bool enabled() const override { return true; }
    QList<Entry> entries() const override { return listed; }
    QList<Entry> trashed() const override { return inTrash; }
    void open(const Entry& entry) override { openedIds.append(entry.id); }
    void restore(const QString& id) override { restoredIds.append(id); }
    // Builds the row from the tables at each call, so an edited title shows the next time the
    // window asks. A listed entry "s-1" with a title gives the person symbol and one detail naming
    // who shared it; with a folder label it gets a second detail marked with the folder symbol.
    std::optional<Row> entryRow(const Entry& entry, const std::optional<QString>& folderLabel) const override
    {
        if (!titles.contains(entry.id))
            return std::nullopt;
        // The values are positional, so their order has to follow the Row type. The third is true
        // for a trashed or a locked entry, and the tests expect a trashed row to come out muted;
        // the fourth is the unread dot.
        Row row{locked.contains(entry.id) ? u"lock.doc"_s : u"person.2"_s,
                titles.value(entry.id),
                entry.trashed || locked.contains(entry.id),
                unread.contains(entry.id),
                {},
                {}};
        row.locked = locked.contains(entry.id);
        // An empty symbol leaves this detail as words alone. For a trashed entry the note about
        // the trash takes the place of the line naming the sharer.
        row.details.append({{}, entry.trashed ? u"In the trash for everyone."_s : u"Shared by Ben"_s});
        if (folderLabel)
            row.details.append({u"folder"_s, *folderLabel});
        // The entry carries its time as ISO text, which is why the tests write
        // at(...).toString(Qt::ISODate). The format has no milliseconds, so whole seconds are the
        // finest difference a test can make.
        row.changedAt = QDateTime::fromString(entry.updatedAt, Qt::ISODate);
        return row;
    }
    // The signal is sent by hand and not from the lists' edits. A test can therefore publish with
    // nothing changed and check that no row is told.
    void tell() { Q_EMIT changed(); }
};

} // namespace

// GoogleTest makes a new fixture for every test, so the recording lists start empty each time. The
// window is declared after both libraries it refers to, so it would go before them even without
// TearDown.
class CloudLibraryWindowTest : public ::testing::Test {
protected:
    LibraryHome home;
    RecordingOpening opening;
    RecordingDesktop desktop;
    AutosavePreferences preferences{home.defaults(), false, nullptr};
    // Stands still at 24 * 60 minutes for the whole test. at(24 * 60 - 5) is thus five minutes
    // ago, and at(24 * 60 - 60) reads "1 hr. ago" however slowly the test runs.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(24 * 60));
    std::shared_ptr<FakeCloudLibraryAPI> api = std::make_shared<FakeCloudLibraryAPI>();
    std::shared_ptr<InMemoryCredentials> credentials = std::make_shared<InMemoryCredentials>();
    // Read through callbacks each time it is asked for, so a test can change it after open() and
    // the window meets the new value at the next action.
    NativeAutoSaveAvailability availability = NativeAutoSaveAvailability::available();
    // One pair of title and folder for each new script asked for. An empty folder means the script
    // was asked for outside any folder.
    QList<std::pair<QString, std::optional<QString>>> createdScripts;
    QStringList movedHome;
    std::unique_ptr<LocalDocumentLibrary> library;
    std::unique_ptr<CloudDocumentLibrary> cloud;
    std::unique_ptr<LibraryWindow> window;
    // These three pointers are borrowed and may stay null. open() copies them into the view's
    // cloud half, so a value set after open() never reaches the window.
    NativeAccessController* access = nullptr;
    NativeEncryptionController* encryption = nullptr;
    SharedWithYouSource* shared = nullptr;
    // Document ids in the order their opening began, whether or not it has ended.
    QStringList opened;
    // One promise holds back every opening of a cloud script. Until it finishes, the window stays
    // in its opening state and a test can look at it for as long as it needs.
    QPromise<void> openRelease;

    void SetUp() override
    {
        // A started and unfinished promise gives a future that is still pending, so the opening
        // coroutine really suspends on it.
        openRelease.start();
        // Relative times and number formats depend on the locale. Pinned here, texts such as "1
        // hr. ago" come out the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        preferences.completeOnboarding(true, 15);
        // With a token the library starts signed in. Tests of the connect page remove it before
        // they call open().
        credentials->setToken(u"token-1"_s);
    }
    void TearDown() override
    {
        // Finishing the promise and then draining the events lets an opening that still waits run
        // to its end while the library and the window exist. Resetting the window first would
        // leave the coroutine to resume after it had gone.
        openRelease.finish();
        drainEvents();
        // Does nothing when the test has already reset the window, so both ways of ending work.
        window.reset();
        // The default locale belongs to the whole process, so it is put back for the tests that
        // follow.
        QLocale::setDefault(QLocale::system());
    }

    // Pass false to stop before any listing is asked for, as the signed-out and held-loading tests
    // need. The ASSERT macros return from this function alone, which is why it returns void; the
    // test that called it goes on after a failure here.
    void open(bool load = true)
    {
        library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
        CloudDocumentLibraryServices services;
        services.libraryAPI = api;
        services.credentials = credentials;
        services.now = [this] { return clock->now(); };
        services.newFolderAvailability = [this] { return availability; };
        // Opening waits until the test lets it end.
        services.openScript = [this](QString documentId) -> QCoro::Task<CloudDocumentLibraryServices::OpenResult> {
            // Recorded before the coroutine waits, so a test sees an opening that has begun and
            // not yet ended.
            opened.append(documentId);
            QFuture<void> released = openRelease.future();
            co_await released;
            co_return CloudDocumentLibraryServices::OpenResult{};
        };
        // The window's view takes a plain pointer to this library further down, so the library has
        // to exist first and outlive the window.
        cloud = std::make_unique<CloudDocumentLibrary>(std::move(services));
        window = std::make_unique<LibraryWindow>(*library, preferences, clock);
        // Gathers all the view needs for its cloud column. It is handed over by move before the
        // window is shown, so the first exposed window already has the column.
        LocalLibraryView::Cloud half;
        half.library = cloud.get();
        half.access = access;
        half.encryption = encryption;
        half.shared = shared;
        // The same availability the library was given, so the view and the library agree on
        // whether folders may change.
        half.coordination.autoSaveAvailability = [this] { return availability; };
        half.coordination.createScript = [this](const QString& title, const std::optional<QString>& folderId) {
            createdScripts.append({title, folderId});
        };
        half.coordination.moveCloudScriptToThisComputer = [this](const QString& id) { movedHome.append(id); };
        // The view makes these widgets through factories and passes the parent, which owns the
        // widget as in any Qt tree. The concrete types matter: the failure test casts the support
        // line back to SupportCodeLine to read its code.
        half.parts.supportCodeLine = [](const std::optional<QString>& code, Qt::Alignment alignment, QWidget* parent) {
            auto* line = new SupportCodeLine(parent);
            line->setCode(code, alignment);
            return line;
        };
        half.parts.notEncryptedYetLabel = [](QWidget* parent) { return new NotEncryptedYetLabel(parent); };
        view().setCloud(std::move(half));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Given before the refresh, so the key is there when the listing's sealed rows are opened.
        // A row whose sealed text the key can't open still appears, marked as locked.
        cloud->useAccountKey(cloudLibraryWindowAccountKey(), u"user-1"_s);
        if (load) {
            cloud->refresh();
            // The loaded state says that the listing has arrived, not that the rows are ready.
            // Tests index rows right after open(), so the second wait below compares the two
            // counts.
            ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->state().kind == CloudLibraryState::Kind::loaded; }));
            // Sealed rows open in the background.
            ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->rows().size() == cloud->documents().size(); }));
        }
    }

    LocalLibraryView& view() const { return window->view(); }
    // Dereferences the cloud pane, which is null in a window that never got setCloud(). The test
    // without a cloud column therefore stays with localPane().
    CloudLibraryView& pane() const { return *view().cloudPane(); }
    // The row of a source, in the places' list or the folders'.
    QListWidgetItem* sidebarItem(const LibrarySource& source) const
    {
        // The sidebar is made of two list widgets, one for the places and one for the folders. A
        // row is known by the source's tag kept in its user data and not by its text, so a renamed
        // or locked folder is still found.
        for (QListWidget* list : {view().sidebar(), view().folderList()})
            for (int index = 0; index < list->count(); ++index)
                if (list->item(index)->data(Qt::UserRole).toString() == source.tag())
                    return list->item(index);
        return nullptr;
    }
    template<typename T> T* sidebarWidget(const LibrarySource& source) const
    {
        // Null stands for either of two cases: no row for the source, or a row whose widget is of
        // another type. Ask again after a change in the folders, since the rows may have been
        // rebuilt.
        QListWidgetItem* item = sidebarItem(source);
        return item ? qobject_cast<T*>(item->listWidget()->itemWidget(item)) : nullptr;
    }
    // The cloud list of a cloud script and a shared script whose keys wait for encryption here to be unlocked,
    // with encryption here locked; `shares` lists the shared one, and the controller returned is the window's.
    std::unique_ptr<NativeEncryptionController> showLockedRows(ListedShares& shares)
    {
        // The shared script is an hour old and the cloud script below two hours, so the shared one
        // sorts first. The tests still look both up by id.
        shares.listed = {{u"s-locked"_s, at(24 * 60 - 60).toString(Qt::ISODate), std::nullopt, false}};
        shares.titles = {{u"s-locked"_s, u"A shared script this computer can't open yet"_s}};
        shares.locked = {u"s-locked"_s};
        // Set, like the encryption pointer below, before open() reads it. The caller's shares must
        // outlive the window.
        shared = &shares;
        std::unique_ptr<NativeEncryptionController> controller = makeScreensController();
        encryption = controller.get();
        PanelTesting::setStatus(
            *controller, NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
        // Without a plain title, and with words in place of real sealed text and a real wrapped
        // key, nothing here can be opened. The row stays locked although open() hands the library
        // an account key.
        CloudLibraryDocument locked = document(u"doc-locked"_s, {}, at(24 * 60 - 2 * 60));
        locked.title.reset();
        locked.metaCt = u"sealed"_s;
        locked.wrappedDek = u"dek"_s;
        locked.encVersion = 1;
        api->listing.documents = {locked};
        // A locked script still makes a row, so the wait in open() for as many rows as documents
        // ends here too.
        open();
        click(LibrarySource::cloud());
        // The window keeps a plain pointer to the controller. Moving the unique_ptr out leaves the
        // controller where it is, so that pointer stays good for as long as the caller holds the
        // result.
        return controller;
    }
    // The list's row of the script `id` ("cloud:…", "shared:…"); invalid when it has none.
    static QModelIndex rowWithId(const QListView& list, const QString& id)
    {
        // The index found is a plain one and goes stale when rows move or are rebuilt, so callers
        // look the row up again each time they need it.
        for (int at = 0; at < list.model()->rowCount(); ++at)
            if (list.model()->index(at, 0).data(LibraryRowModel::IdRole).toString() == id)
                return list.model()->index(at, 0);
        return QModelIndex();
    }
    // Selects a place by making its item current, with no mouse event. Choosing the item that is
    // already current changes nothing and so tells the view nothing.
    void click(const LibrarySource& source)
    {
        QListWidgetItem* item = sidebarItem(source);
        ASSERT_TRUE(item);
        item->listWidget()->setCurrentItem(item);
    }
    void save(QWidget& widget, const QString& name)
    {
        // Lets pending layout and paint work finish, so that the picture shows the state just
        // reached.
        QCoreApplication::processEvents();
        // The name's suffix picks the image format. A picture that can't be written is reported as
        // a failure, but the test goes on.
        EXPECT_TRUE(widget.grab().save(QwTest::artifactDir() + u"/"_s + name));
    }
    // The sheet open at this moment, or null. It goes away after a good save, so ask for it anew
    // or hold it in a QPointer.
    CloudFolderNameSheet* sheet() const { return view().folderSheet(); }
};

// Files and cloud scripts are merged into one order, newest first. The ages of 5 minutes, 90
// minutes, 2 hours and 3 hours give Pilot, Heist, the locked script and Notes, so the two kinds
// alternate.
TEST_F(CloudLibraryWindowTest, recentListsFilesAndCloudScriptsByWhereTheyLive)
{
    home.writeScript(home.screenplays() + u"/Heist.qwg"_s, at(24 * 60 - 90));
    home.writeFile(home.screenplays() + u"/Notes.fountain"_s, at(24 * 60 - 3 * 60));
    CloudLibraryDocument locked = document(u"doc-locked"_s, {}, at(24 * 60 - 2 * 60));
    locked.title.reset();
    locked.metaCt = u"sealed"_s;
    locked.wrappedDek = u"dek"_s;
    locked.encVersion = 1;
    api->listing.documents = {document(u"doc-pilot"_s, u"Pilot"_s, at(24 * 60 - 5)), locked};
    open();

    LocalLibraryPane& recent = *view().localPane();
    EXPECT_EQ(recent.subtitle(), u"Scripts on This Computer and in Quirewell Cloud, each marked by where it lives."_s);
    QStringList ids;
    // A file's id ends in its path, and the piece after the last slash is the file name. A cloud
    // id such as "cloud:doc-pilot" has no slash and passes through whole.
    for (const LocalLibraryPane::RecentEntry& entry : recent.entries())
        ids.append(entry.id().section(u'/', -1));
    EXPECT_EQ(ids, (QStringList{u"cloud:doc-pilot"_s, u"Heist.qwg"_s, u"cloud:doc-locked"_s, u"Notes.fountain"_s}));
    // Makes a new index at each call, so each check reads what the model says at that moment.
    const auto row = [&](int index) { return recent.list()->model()->index(index, 0); };
    ASSERT_EQ(recent.list()->model()->rowCount(), 4);
    EXPECT_EQ(row(0).data().toString(), u"Pilot"_s);
    EXPECT_EQ(row(0).data(LibraryRowModel::LocationRole).toInt(), int(NativeScriptStorage::Cloud));
    EXPECT_EQ(row(0).data(Qt::AccessibleDescriptionRole).toString(), u"Quirewell Cloud"_s);
    EXPECT_EQ(row(1).data(LibraryRowModel::LocationRole).toInt(), int(NativeScriptStorage::ThisComputer));
    EXPECT_EQ(row(1).data(Qt::AccessibleDescriptionRole).toString(), u"This Computer"_s);
    EXPECT_EQ(row(2).data().toString(), u"Locked"_s);
    // Three signs set a locked row apart: it is muted, it carries the lock symbol, and its detail
    // tells the writer what to do about it.
    EXPECT_TRUE(row(2).data(LibraryRowModel::MutedRole).toBool());
    EXPECT_EQ(row(2).data(LibraryRowModel::SymbolRole).toString(), u"lock.doc"_s);
    EXPECT_EQ(row(2).data(LibraryRowModel::DetailRole).toString(), u"Unlock to see this script"_s);
    EXPECT_EQ(row(2).data(Qt::AccessibleDescriptionRole).toString(), u"Quirewell Cloud, Unlock to see this script"_s);
    // The place shows what it means where the pointer rests on it.
    auto* delegate = qobject_cast<LibraryRowDelegate*>(recent.list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The delegate works out its layout from this option, so it gets the viewport's font and
    // palette and the rectangle where the view draws the row. Points taken from the layout then
    // match what is on screen.
    QStyleOptionViewItem option;
    option.initFrom(recent.list()->viewport());
    option.widget = recent.list();
    option.rect = recent.list()->visualRect(row(0));
    const LibraryRowDelegate::Layout drawn = delegate->layout(option, row(0));
    EXPECT_EQ(delegate->toolTipAt(option, row(0), drawn.locationRect.center()), u"Saved in Quirewell Cloud"_s);
    // The title has no tooltip, which shows that the tooltip belongs to the place's rectangle and
    // not to the row.
    EXPECT_TRUE(delegate->toolTipAt(option, row(0), drawn.titleRect.center()).isEmpty());
    // Starts listening here, so the first take() covers the changes from this point on. Each
    // take() also empties the log, which lets the later one be checked by itself.
    ModelChangeLog changes(*recent.list()->model());
    EXPECT_EQ(recent.makeContextMenu(2, nullptr), nullptr) << "a locked script has no menu";
    // Made without a parent, so the unique_ptr is the menu's one owner.
    std::unique_ptr<QMenu> menu(recent.makeContextMenu(0, nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(*menu), (QStringList{u"Open"_s, u"-"_s, u"Move to Folder"_s, u"Move to This Computer…"_s}));
    save(*window, u"library-window-recent-mixed.png"_s);

    // No wait is needed: the id is recorded before the coroutine suspends, and the opening then
    // stays pending until openRelease finishes.
    recent.activate(0);
    EXPECT_EQ(opened, QStringList{u"doc-pilot"_s});
    EXPECT_EQ(cloud->openingDocumentID(), u"doc-pilot"_s);
    EXPECT_TRUE(row(0).data(LibraryRowModel::OpeningRole).toBool())
        << "the opening row shows progress instead of its time";
    EXPECT_FALSE(row(2).flags() & Qt::ItemIsEnabled) << "no cloud row answers meanwhile";
    EXPECT_TRUE(row(1).flags() & Qt::ItemIsEnabled) << "files still open";
    // Rows 0 and 2 are the cloud scripts and rows 1 and 3 the files, so the change arrives as two
    // separate ranges and not as one from 0 to 2.
    EXPECT_EQ(changes.take(), (QStringList{u"changed 0-0"_s, u"changed 2-2"_s})) << "only the cloud rows are told";
    save(*window, u"library-window-recent-opening.png"_s);
    recent.activate(0);
    EXPECT_EQ(opened.size(), 1) << "one cloud script opens at a time";

    // Lets the waiting coroutine return its result. The same two rows are then told again, this
    // time to drop the progress and answer once more.
    openRelease.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->openingDocumentID(); }));
    EXPECT_FALSE(row(0).data(LibraryRowModel::OpeningRole).toBool());
    EXPECT_TRUE(row(2).flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(changes.take(), (QStringList{u"changed 0-0"_s, u"changed 2-2"_s}));
}

// The copies' titles are read with the key unlocked here: once the account unlocks, they are read again.
TEST_F(CloudLibraryWindowTest, theLocalCopiesAreReadAgainWhenTheAccountUnlocks)
{
    const CloudCopyAccount account = CloudCopyAccount::make(u"user-1"_s);
    QTemporaryDir root;
    // The copy is written under the account's own directory, while the model below is given the
    // root alone.
    NativeCloudCopyStore store(NativeCloudCopyStore::accountDirectory(root.path(), account.userId));
    ASSERT_TRUE(store.write(account.copy(u"night"_s, u"Night Shift"_s)));
    std::unique_ptr<NativeEncryptionController> controller = makeScreensController();
    encryption = controller.get();
    PanelTesting::setStatus(*controller,
                            NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
    // Asked at every read and not once, so its answer follows the controller: nothing while
    // locked, the account's key and id once unlocked.
    const auto key = [&]() -> std::optional<CloudLibraryDecryptionKey> {
        if (!controller->status().is(NativeEncryptionController::Status::Kind::unlocked))
            return std::nullopt;
        return CloudLibraryDecryptionKey{std::make_shared<E2EEAccountKey>(account.key), account.userId};
    };
    // Lives on this test's stack and is used by reference from the section in the window, as are
    // the controller and the root. That decides the order at the end of the test.
    NativeCloudCopiesModel copies(root.path(), key, [](const QString&) { return std::optional<E2EEAccountKey>(); }, {});
    open(false);
    auto* section = new NativeCloudCopiesSection(copies);
    view().setCloudCopies(section);
    // The cloud column rescans them as it comes into view.
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies.entries().size() == 1; }));
    // A copy is listed even while its title can't be read. The entry is there and the title is
    // empty.
    EXPECT_EQ(copies.entries()[0].title, std::nullopt);

    PanelTesting::setStatus(*controller,
                            NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::unlocked));

    // value(0) gives an empty entry when the list is empty, so polling during a new read never
    // indexes past the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies.entries().value(0).title == u"Night Shift"_s; }));
    // The model having the title is not enough: one of the section's labels has to show it too.
    const QList<QLabel*> labels = section->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == u"Night Shift"_s; }));
    // The section refers to copies, which is destroyed when the test returns, so the window goes
    // first.
    window.reset();
}

// Takes one window through its pages in turn: connect, loading, failure, list. Each step starts
// from the page the one before left, so the steps can't be put in another order.
TEST_F(CloudLibraryWindowTest, theCloudPaneShowsConnectLoadingFailureAndTheList)
{
    // Removed before open(), so the pane comes up signed out.
    credentials->setToken(std::nullopt);
    open(false);
    click(LibrarySource::cloud());
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::connect);
    EXPECT_TRUE(pane().connectButton()->isVisible());
    EXPECT_EQ(pane().connectButton()->text(), u"Connect Cloud Account…"_s);
    QStringList shown;
    // The search also finds labels on pages that are not showing, so only visible ones with text
    // count.
    for (const QLabel* label : pane().findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            shown.append(label->text());
    EXPECT_TRUE(
        shown.contains(u"Connect your account to edit your Quirewell Cloud scripts on this computer. Scripts on this "
                       u"computer never wait for the network."_s))
        << shown.join(u'|').toStdString();
    save(*window, u"library-window-cloud-connect.png"_s);

    credentials->setToken(u"token-1"_s);
    // Keeps the API's reply back, so the loading page stays up long enough to be checked.
    api->holdListing = true;
    cloud->refresh();
    // The request goes out through the event loop. Finishing the listing before the API holds one
    // would have nothing to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->holdsListing(); }));
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::loading);
    EXPECT_EQ(pane().progressTitle()->text(), u"Loading Quirewell Cloud"_s);
    EXPECT_EQ(pane().progressDetail()->text(), u"Your local screenplays remain available while this loads."_s);
    EXPECT_FALSE(pane().cancelButton()->isVisible()) << "loading has no Cancel";
    save(*window, u"library-window-cloud-loading.png"_s);
    // Set while the request is held, so it is this request that fails. The failure carries a
    // message, a support code and an HTTP status; the page shows the first two, each in its own
    // widget.
    api->listingFailure =
        NativeAnyError(NativeAPIFailure{NativeCloudError::message(u"The service is down."_s), u"7K2M9-XPD4Q"_s, 503});
    api->finishListing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::libraryFailure; }));
    EXPECT_EQ(pane().failureMessage()->text(), u"The service is down."_s);
    ASSERT_NE(pane().failureSupportCode(), nullptr);
    EXPECT_EQ(qobject_cast<SupportCodeLine*>(pane().failureSupportCode())->code(), u"7K2M9-XPD4Q"_s);
    EXPECT_TRUE(pane().reconnectButton()->isVisible());
    EXPECT_TRUE(pane().tryAgainButton()->isVisible());
    EXPECT_FALSE(pane().checkForUpdatesButton()->isVisible());
    save(*window, u"library-window-cloud-failed.png"_s);

    // The next request has to be answered with this listing, and it comes from the Try Again
    // button instead of a call to refresh().
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    QTest::mouseClick(pane().tryAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    EXPECT_EQ(pane().headerTitle()->text(), u"Quirewell Cloud"_s);
    ASSERT_EQ(pane().list()->model()->rowCount(), 1);
    const QModelIndex row = pane().list()->model()->index(0, 0);
    EXPECT_EQ(row.data().toString(), u"Pilot"_s);
    // Caption texts and caption symbols are two lists that run in parallel: the first symbol
    // belongs to the first text.
    EXPECT_EQ(row.data(LibraryRowModel::CaptionTextsRole).toStringList(), QStringList{u"12 pages, 3400 words"_s});
    EXPECT_EQ(row.data(LibraryRowModel::CaptionSymbolsRole).toStringList(), QStringList{u"icloud"_s});
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), u"Pilot"_s);
    save(*window, u"library-window-cloud-loaded.png"_s);
}

// A library loaded with no scripts of its own loads again as if for the first time; the pane keeps showing
// what it lists (here its empty state; the scripts shared with the writer, where there are some) with the
// header's refresh, instead of the loading page in its place.
TEST_F(CloudLibraryWindowTest, loadingAgainThePaneKeepsItsList)
{
    // The API's listing is still empty, so this ends in a loaded library with no documents.
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    api->holdListing = true;

    cloud->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return api->holdsListing(); }));

    // The state really goes back to loading. The pane therefore can't pick its page from the state
    // alone; it also has to know that a list was already showing.
    EXPECT_EQ(cloud->state().kind, CloudLibraryState::Kind::loading);
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::documents);
    EXPECT_TRUE(pane().refreshIndicator()->isVisible());
    save(*window, u"library-window-cloud-loading-again.png"_s);
    api->finishListing();
    // Waits for the refresh to end and not for the page, since the page is expected to be the same
    // before and after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->isRefreshing(); }));
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::documents);
}

TEST_F(CloudLibraryWindowTest, aOnePageScriptReadsOnePageInItsRow)
{
    CloudLibraryDocument single = document(u"doc-1"_s, u"Cold Open"_s, at(24 * 60 - 5));
    // Both counts are one, so both words must take the singular: "1 page, 1 word".
    single.pages = 1;
    single.words = 1;
    api->listing.documents = {single};
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    ASSERT_EQ(pane().list()->model()->rowCount(), 1);
    const QModelIndex row = pane().list()->model()->index(0, 0);
    // The row's rectangle is known once the view has laid itself out.
    QCoreApplication::processEvents();
    EXPECT_EQ(row.data(LibraryRowModel::CaptionTextsRole).toStringList(), QStringList{u"1 page, 1 word"_s});
    // The count is drawn whole, inside the row the writer sees.
    auto* delegate = qobject_cast<LibraryRowDelegate*>(pane().list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(pane().list()->viewport());
    option.widget = pane().list();
    option.rect = pane().list()->visualRect(row);
    // An empty rectangle would make the geometry checks below say nothing about the drawn row.
    ASSERT_FALSE(option.rect.isEmpty());
    const LibraryRowDelegate::Layout drawn = delegate->layout(option, row);
    ASSERT_EQ(drawn.parts.size(), 1);
    const QRect count = drawn.parts.first().textRect;
    // The text's rectangle must be at least as wide as the text in the font it is drawn with. A
    // narrower one would mean an elided count.
    EXPECT_GE(count.width(), QFontMetrics(drawn.parts.first().font).horizontalAdvance(u"1 page, 1 word"_s))
        << "the count is cut off";
    EXPECT_TRUE(option.rect.contains(count));
    EXPECT_LT(count.right(), drawn.trailingRect.left()) << "the count stays clear of the time";
    save(*window, u"library-window-cloud-one-page.png"_s);
}

// While the account is still being encrypted, a script stored in plain carries the mark in the cloud list
// (with its tooltip) and the words in Recent; once the account is encrypted, only its rows are told.
TEST_F(CloudLibraryWindowTest, aScriptNotYetEncryptedIsMarkedUntilTheAccountIsEncrypted)
{
    std::unique_ptr<NativeEncryptionController> controller = makeScreensController();
    encryption = controller.get();
    // This title is readable too. The two scripts differ in the encryption version, so the mark
    // must follow that and not whether a title can be read.
    CloudLibraryDocument sealed = document(u"doc-sealed"_s, u"Sealed"_s, at(24 * 60 - 60));
    sealed.encVersion = 1;
    api->listing.folders = {CloudLibraryFolder{u"f-a"_s, {}, u"Act One"_s, {}}};
    api->listing.documents = {document(u"doc-plain"_s, u"Plain Draft"_s, at(24 * 60 - 5), u"f-a"_s), sealed};
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    // The window asks the controller again as it shows; the account it then holds is still being encrypted.
    drainEvents();
    PanelTesting::setAccount(*controller, makeAccount(NativeEncryptionAccount::State::migrating, {}));
    QAbstractItemModel& rows = *pane().list()->model();
    // By age the plain script, 5 minutes old, is row 0 and the encrypted one, an hour old, is row
    // 1. The row numbers in the checks below rest on this order.
    ASSERT_EQ(rows.rowCount(), 2);
    const QModelIndex plain = rows.index(0, 0);
    EXPECT_EQ(plain.data().toString(), u"Plain Draft"_s);
    EXPECT_EQ(plain.data(LibraryRowModel::CaptionTextsRole).toStringList(),
              (QStringList{u"12 pages, 3400 words"_s, u"Act One"_s}));
    EXPECT_EQ(plain.data(LibraryRowModel::CaptionSymbolsRole).toStringList(), (QStringList{u"icloud"_s, u"folder"_s}));
    EXPECT_TRUE(plain.data(LibraryRowModel::MarksNotEncryptedRole).toBool());
    EXPECT_FALSE(rows.index(1, 0).data(LibraryRowModel::MarksNotEncryptedRole).toBool()) << "an encrypted script";

    // The mark is drawn after the folder, inside the row, and says what it means where the pointer rests.
    QCoreApplication::processEvents();
    auto* delegate = qobject_cast<LibraryRowDelegate*>(pane().list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(pane().list()->viewport());
    option.widget = pane().list();
    option.rect = pane().list()->visualRect(plain);
    const LibraryRowDelegate::Layout drawn = delegate->layout(option, plain);
    ASSERT_EQ(drawn.parts.size(), 2);
    ASSERT_FALSE(drawn.markRect.isEmpty());
    // Starts to the right of the last caption part, the folder, so the two don't overlap.
    EXPECT_GT(drawn.markRect.left(), drawn.parts.last().textRect.right());
    EXPECT_TRUE(option.rect.contains(drawn.markRect));
    // Compared with a label made on the spot, so the wording is kept in one place and the row and
    // the label can't drift apart.
    EXPECT_EQ(delegate->toolTipAt(option, plain, drawn.markRect.center()), NotEncryptedYetLabel().toolTip());
    save(*window, u"library-window-cloud-not-encrypted-yet.png"_s);

    LocalLibraryPane& recent = *view().localPane();
    ASSERT_EQ(recent.list()->model()->rowCount(), 2);
    // Recent has no mark of its own for this and says it in words, as the row's detail.
    EXPECT_EQ(recent.list()->model()->index(0, 0).data(LibraryRowModel::DetailRole).toString(), u"Not encrypted yet"_s);

    // Both logs start just before the account changes, so they hold what that one change causes.
    ModelChangeLog cloudChanges(rows);
    ModelChangeLog recentChanges(*recent.list()->model());
    PanelTesting::setAccount(*controller, makeAccount(NativeEncryptionAccount::State::encrypted, {}));

    // The index taken earlier is still good, because the change alters the row's data without
    // adding, removing or moving rows.
    EXPECT_FALSE(plain.data(LibraryRowModel::MarksNotEncryptedRole).toBool());
    EXPECT_TRUE(recent.list()->model()->index(0, 0).data(LibraryRowModel::DetailRole).toString().isEmpty());
    // Row 1 was already encrypted and looks the same before and after, so telling it would be a
    // needless repaint.
    EXPECT_EQ(cloudChanges.take(), QStringList{u"changed 0-0"_s});
    EXPECT_EQ(recentChanges.take(), QStringList{u"changed 0-0"_s});
    window.reset();
}

// A script shared with the writer is a row of the cloud list among the cloud scripts by time, drawn as the
// shared library describes it (its title, the unread dot, its details) and heard by its title. A trashed one
// does not open: its Restore button asks for it back, by a click, by Return or Space on the current row, or by
// the row's menu. A change the shared library publishes tells only the rows whose look it changed.
TEST_F(CloudLibraryWindowTest, theSharedLibrarysRowsAreDrawnAmongTheCloudScripts)
{
    ListedShares shares;
    // An hour old, against 5 minutes and 3 days for the cloud scripts and 30 days for the trashed
    // one. Sorted by time that gives doc-new, s-1, doc-old, s-2, so shared and cloud rows
    // alternate.
    shares.listed = {{u"s-1"_s, at(24 * 60 - 60).toString(Qt::ISODate), std::nullopt, false}};
    shares.inTrash = {{u"s-2"_s, at(24 * 60 - 30 * 24 * 60).toString(Qt::ISODate), std::nullopt, true}};
    shares.titles = {{u"s-1"_s, u"Harbour Lights"_s}, {u"s-2"_s, u"Old Pages"_s}};
    shares.unread = {u"s-1"_s};
    shared = &shares;
    api->listing.documents = {document(u"doc-new"_s, u"Newest"_s, at(24 * 60 - 5)),
                              document(u"doc-old"_s, u"Older"_s, at(24 * 60 - 3 * 24 * 60))};
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    QListView& list = *pane().list();
    QAbstractItemModel& rows = *list.model();
    QStringList ids;
    for (int row = 0; row < rows.rowCount(); ++row)
        ids.append(rows.index(row, 0).data(LibraryRowModel::IdRole).toString());
    ASSERT_EQ(ids, (QStringList{u"cloud:doc-new"_s, u"shared:s-1"_s, u"cloud:doc-old"_s, u"shared:s-2"_s}));

    auto* delegate = qobject_cast<LibraryRowDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QCoreApplication::processEvents();
    // Returns the row's rectangle together with the layout, so that a check can also ask whether a
    // part lies inside its row.
    const auto drawn = [&](const QModelIndex& row) {
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.widget = &list;
        option.rect = list.visualRect(row);
        return std::pair(option.rect, delegate->layout(option, row));
    };
    const QModelIndex harbour = rows.index(1, 0);
    EXPECT_EQ(harbour.data(Qt::AccessibleTextRole).toString(), u"Harbour Lights"_s);
    // A shared row that opens has no spoken description. The trashed row further down has one,
    // because it answers differently.
    EXPECT_FALSE(harbour.data(Qt::AccessibleDescriptionRole).isValid());
    EXPECT_EQ(harbour.data(LibraryRowModel::CaptionTextsRole).toStringList(), QStringList{u"Shared by Ben"_s});
    EXPECT_EQ(harbour.data(LibraryRowModel::TimeTextRole).toString(), u"1 hr. ago"_s);
    {
        const auto [rect, shown] = drawn(harbour);
        ASSERT_FALSE(rect.isEmpty());
        // This is the title as drawn. Equal to the whole title, it shows that nothing was elided
        // to make room for the dot.
        EXPECT_EQ(shown.titleText, u"Harbour Lights"_s) << "the whole title";
        ASSERT_FALSE(shown.unreadRect.isEmpty()) << "the unread dot";
        EXPECT_GT(shown.unreadRect.left(), shown.titleRect.left());
        EXPECT_TRUE(rect.contains(shown.unreadRect));
        EXPECT_TRUE(shown.restoreRect.isEmpty());
        EXPECT_TRUE(rect.contains(shown.trailingRect)) << "the time in sight";
    }
    EXPECT_FALSE(drawn(rows.index(0, 0)).second.unreadRect.isValid()) << "a cloud row has no unread dot";

    const QModelIndex old = rows.index(3, 0);
    EXPECT_TRUE(old.data(LibraryRowModel::MutedRole).toBool());
    EXPECT_TRUE(old.data(LibraryRowModel::RestoreRole).toBool());
    EXPECT_EQ(old.data(Qt::AccessibleTextRole).toString(), u"Old Pages"_s);
    EXPECT_EQ(old.data(Qt::AccessibleDescriptionRole).toString(), CloudLibraryView::restoreDescription);
    const auto [oldRect, oldShown] = drawn(old);
    // Has to hold before the clicks below, which aim at the centre of this rectangle.
    ASSERT_FALSE(oldShown.restoreRect.isEmpty());
    EXPECT_TRUE(oldRect.contains(oldShown.restoreRect)) << "Restore in sight at the trailing edge";
    EXPECT_GT(oldShown.restoreRect.left(), oldShown.titleRect.right());
    // Measured in the caption font: the button must be at least as wide as its own word.
    EXPECT_GE(oldShown.restoreRect.width(),
              QFontMetrics(LibraryStyle::font(LibraryStyle::TextStyle::caption)).horizontalAdvance(u"Restore"_s));
    save(*window, u"library-window-cloud-shared-rows.png"_s);

    // Restore: a click on the button, not on the row beside it; Return and Space on the current row; its menu.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(oldShown.titleRect.center()));
    EXPECT_TRUE(shares.restoredIds.isEmpty()) << "a click beside the button";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, oldShown.restoreRect.center());
    EXPECT_EQ(shares.restoredIds, QStringList{u"s-2"_s});
    list.setFocus(Qt::TabFocusReason);
    list.setCurrentIndex(old);
    // Each key asks for the script back once. With the click before, that makes three entries of
    // the same id.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(&list, key);
    EXPECT_EQ(shares.restoredIds, (QStringList{u"s-2"_s, u"s-2"_s, u"s-2"_s}));
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    // Held in a QPointer, which turns null if the menu deletes itself when it closes.
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the trashed row's menu";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), u"Restore"_s);
    menu->actions().first()->trigger();
    menu->close();
    // One each from the click, Return, Space and the menu.
    EXPECT_EQ(shares.restoredIds.size(), 4);
    EXPECT_TRUE(shares.openedIds.isEmpty()) << "a trashed script never opens";

    // A publication that changes nothing of the rows tells nothing; a new title tells only its row.
    ModelChangeLog changes(rows);
    // Nothing was edited, yet the signal is sent. The view has to compare the new rows with the
    // old ones to stay silent here.
    shares.tell();
    drainEvents();
    EXPECT_TRUE(changes.take().isEmpty());
    shares.titles[u"s-1"_s] = u"Harbour Lights, Revised"_s;
    shares.tell();
    drainEvents();
    EXPECT_EQ(changes.take(), QStringList{u"changed 1-1"_s});
    // The row has not moved, so its earlier index still reads it, now with the new title.
    EXPECT_EQ(drawn(harbour).second.titleText, u"Harbour Lights, Revised"_s);

    // Row 3 is the trashed script and must not open; row 1 is the open one. The single id recorded
    // below proves both.
    pane().activate(3);
    pane().activate(1);
    EXPECT_EQ(shares.openedIds, QStringList{u"s-1"_s});

    // The shared script's row has its menu too, by the keyboard and by a right click: Open opens it.
    list.setCurrentIndex(harbour);
    // Runs the same check for each way to open the menu. The name goes into the trace, so a
    // failure says which way it was.
    for (const auto& [name, opens] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"the Menu key", [&] { QTest::keyClick(&list, Qt::Key_Menu); }},
             {"Shift+F10", [&] { QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier); }},
             {"a right click", [&] {
                  const QPoint at = list.visualRect(harbour).center();
                  // Sent straight to the viewport with both the local and the global position, as
                  // a right click reaches a list.
                  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
                  QCoreApplication::sendEvent(list.viewport(), &event);
              }}}) {
        SCOPED_TRACE(name);
        opens();
        QPointer<QMenu> shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(shown) << "the shared row's menu";
        ASSERT_EQ(shown->actions().size(), 1);
        EXPECT_EQ(shown->actions().first()->text(), u"Open"_s);
        shown->actions().first()->trigger();
        shown->close();
        drainEvents();
    }
    // Four in all: one from activate(1) above and one from each of the three menus.
    EXPECT_EQ(shares.openedIds, (QStringList{u"s-1"_s, u"s-1"_s, u"s-1"_s, u"s-1"_s}));
    window.reset();
}

// A script that moves in the list (restored from the trash it comes back at its time) keeps the keyboard on
// its row, not on the row that takes its old place.
TEST_F(CloudLibraryWindowTest, theKeyboardStaysOnAScriptsRowWhereItMoves)
{
    ListedShares shares;
    // Thirty days old, so it starts as row 1, below the cloud script of 5 minutes ago.
    shares.inTrash = {{u"s-2"_s, at(24 * 60 - 30 * 24 * 60).toString(Qt::ISODate), std::nullopt, true}};
    shares.titles = {{u"s-2"_s, u"Old Pages"_s}};
    shared = &shares;
    api->listing.documents = {document(u"doc-new"_s, u"Newest"_s, at(24 * 60 - 5))};
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    QListView& list = *pane().list();
    const auto currentId = [&] { return list.currentIndex().data(LibraryRowModel::IdRole).toString(); };
    list.setFocus(Qt::TabFocusReason);
    list.setCurrentIndex(list.model()->index(1, 0));
    ASSERT_EQ(currentId(), u"shared:s-2"_s);

    // Restored, and changed since: it is now the newest.
    shares.inTrash.clear();
    // One minute old, against 5 for the cloud script, so the row moves from 1 to 0. Its id stays
    // "shared:s-2" whether it is trashed or listed, which is what lets the keyboard follow it.
    shares.listed = {{u"s-2"_s, at(24 * 60 - 1).toString(Qt::ISODate), std::nullopt, false}};
    shares.tell();
    drainEvents();

    // Makes sure that the row did move. Without that, the check of the current row would prove
    // nothing.
    ASSERT_EQ(list.model()->index(0, 0).data(LibraryRowModel::IdRole).toString(), u"shared:s-2"_s);
    EXPECT_EQ(currentId(), u"shared:s-2"_s);
    EXPECT_TRUE(list.hasFocus());
    save(*window, u"library-window-cloud-moved-row-keyboard.png"_s);
    window.reset();
}

// A cloud script whose key is not at hand has its row menu as every cloud row does, by the Menu key, Shift+F10
// and a right click, in the cloud list and in Recent: Unlock… asks for the unlock sheet, as a click on the row.
// So does a shared script this computer can't open until encryption here is unlocked: Open would only fail.
TEST_F(CloudLibraryWindowTest, aLockedScriptsRowHasItsMenuToUnlock)
{
    ListedShares shares;
    std::unique_ptr<NativeEncryptionController> controller = showLockedRows(shares);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    QListView& list = *pane().list();
    ASSERT_EQ(list.model()->rowCount(), 2);
    const auto rowOf = [&](const QString& id) { return rowWithId(list, id); };
    list.setFocus(Qt::TabFocusReason);

    // Declared outside the loops because the right-click function reads it by reference. Each turn
    // sets it before that function runs.
    QModelIndex row;
    for (const auto& [what, id] :
         {std::pair{"the cloud script", u"cloud:doc-locked"_s}, std::pair{"the shared script", u"shared:s-locked"_s}})
        for (const auto& [name, opens] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"the Menu key", [&] { QTest::keyClick(&list, Qt::Key_Menu); }},
                 {"Shift+F10", [&] { QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier); }},
                 {"a right click", [&] {
                      const QPoint at = list.visualRect(row).center();
                      QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
                      QCoreApplication::sendEvent(list.viewport(), &event);
                  }}}) {
            SCOPED_TRACE(what);
            SCOPED_TRACE(name);
            // Looked up again on each turn, since the status set further down may have changed the
            // rows since the last one.
            row = rowOf(id);
            ASSERT_TRUE(row.isValid());
            ASSERT_EQ(row.data(LibraryRowModel::SymbolRole).toString(), u"lock.doc"_s) << "the row is locked";
            list.setCurrentIndex(row);
            // The window reads the encryption status as it opens; the scripts stay locked here.
            PanelTesting::setStatus(
                *controller, NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
            // Clears the sheet the previous turn asked for. Otherwise the check at the end of the
            // turn would pass without the menu doing anything.
            PanelTesting::setSheet(*controller, std::nullopt);
            opens();
            QPointer<QMenu> shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(shown) << "the locked row's menu";
            EXPECT_EQ(actionTexts(*shown), QStringList{u"Unlock…"_s});
            save(*window, u"library-window-cloud-locked-menu.png"_s);
            // Chosen by the keyboard, as a writer answers it: the menu is gone and the unlock sheet asked for.
            shown->setActiveAction(shown->actions().first());
            // Goes through the menu's own key handling instead of trigger(), so the menu also has
            // to close by itself.
            QTest::keyClick(shown, Qt::Key_Return);
            // The menu may be hidden or already deleted, and the QPointer covers both.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); })) << "the menu stays";
            drainEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::unlock);
        }
    EXPECT_TRUE(shares.openedIds.isEmpty()) << "Unlock… opens nothing";

    // In Recent the menu is built directly, without a popup, since its entries are what matters
    // here.
    std::unique_ptr<QMenu> recent(view().localPane()->makeContextMenu(0, nullptr));
    ASSERT_TRUE(recent) << "the same row in Recent";
    EXPECT_EQ(actionTexts(*recent), QStringList{u"Unlock…"_s});
    window.reset();
}

// A locked shared row opens as a locked cloud row does: a click, a double click or Return asks for the unlock
// sheet, and nothing tries to open a script this computer cannot read yet.
TEST_F(CloudLibraryWindowTest, aLockedRowAsksForTheUnlockSheetWhenOpened)
{
    ListedShares shares;
    std::unique_ptr<NativeEncryptionController> controller = showLockedRows(shares);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    QListView& list = *pane().list();
    ASSERT_EQ(list.model()->rowCount(), 2);
    // Keyboard focus takes effect in an active window, so the test waits for that before it sends
    // keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list.setFocus(Qt::TabFocusReason);
    const auto rowOf = [&](const QString& id) { return rowWithId(list, id); };

    QModelIndex row;
    // Two scripts times three ways to open make six turns, each starting locked and with no sheet
    // asked for.
    for (const auto& [what, id] :
         {std::pair{"the cloud script", u"cloud:doc-locked"_s}, std::pair{"the shared script", u"shared:s-locked"_s}})
        for (const auto& [name, opens] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"a click",
                  [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(row).center()); }},
                 {"a double click",
                  [&] { QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(row).center()); }},
                 {"Return", [&] { QTest::keyClick(&list, Qt::Key_Return); }}}) {
            SCOPED_TRACE(what);
            SCOPED_TRACE(name);
            row = rowOf(id);
            ASSERT_TRUE(row.isValid());
            ASSERT_EQ(row.data(LibraryRowModel::SymbolRole).toString(), u"lock.doc"_s) << "the row is locked";
            list.setCurrentIndex(row);
            // The window reads the encryption status as it opens; the scripts stay locked here.
            PanelTesting::setStatus(
                *controller, NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
            PanelTesting::setSheet(*controller, std::nullopt);

            opens();
            // The request for the sheet may come through the event loop, so the events are drained
            // before the check.
            drainEvents();

            EXPECT_EQ(controller->sheet(), NativeEncryptionController::Sheet::unlock) << "the unlock sheet asked for";
        }
    save(*window, u"library-window-cloud-locked-shared-row.png"_s);
    EXPECT_TRUE(shares.openedIds.isEmpty()) << "no locked shared script tries to open";
    window.reset();
}

// The encryption notices come to the window after the list, yet Tab meets their buttons where they are drawn:
// after the header's, before the list.
TEST_F(CloudLibraryWindowTest, tabMeetsTheLockedNoticesUnlockBeforeTheList)
{
    std::unique_ptr<NativeEncryptionController> controller = makeScreensController();
    encryption = controller.get();
    // One readable script, so that the pane shows a list for Tab to arrive at.
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    open();
    auto* notices = new CloudEncryptionNotices(*controller, {});
    view().setCloudNotices(notices);
    // As at launch: the status is read once the notices are in place.
    PanelTesting::setStatus(*controller,
                            NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
    click(LibrarySource::cloud());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().shows() == CloudLibraryView::Shows::documents; }));
    QPushButton* unlock = notices->banner()->button();
    // Placed in the layout, the notices show at the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unlock->isVisible(); }));
    ASSERT_EQ(unlock->text(), u"Unlock…"_s);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Starts from a button in the pane's header, so the stops that follow are the ones between the
    // header and the list.
    pane().newScreenplayButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> met;
    // The limit of 30 steps ends the walk even if the focus order never reaches the list; the
    // check after the loop then fails instead of the test hanging.
    for (int step = 0; step < 30 && QApplication::focusWidget() != pane().list(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met.append(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), pane().list()) << "Tab comes to the list";
    // The walk stops at the list, so any other widget in this collection was met before it.
    EXPECT_TRUE(met.contains(unlock)) << "Unlock…, before the list";
    unlock->setFocus(Qt::TabFocusReason);
    save(*window, u"library-window-cloud-locked-notice-keyboard.png"_s);
    window.reset();
}

// Without a cloud column the notices stand above the local scripts, and Tab meets Unlock… there too: after
// the sidebar, before the pane's buttons and list.
TEST_F(CloudLibraryWindowTest, withoutTheCloudColumnTabMeetsTheLockedNoticesUnlockBeforeTheList)
{
    std::unique_ptr<NativeEncryptionController> controller = makeScreensController();
    home.writeScript(home.screenplays() + u"/Pilot.qwg"_s, at(24 * 60 - 5));
    // Builds the window by hand instead of through open(), because open() always adds the cloud
    // column.
    library = std::make_unique<LocalDocumentLibrary>(home.services(opening, desktop, immediateScans()));
    window = std::make_unique<LibraryWindow>(*library, preferences, clock);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_FALSE(view().cloudPane());
    auto* notices = new CloudEncryptionNotices(*controller, {});
    view().setCloudNotices(notices);
    PanelTesting::setStatus(*controller,
                            NativeEncryptionController::Status::of(NativeEncryptionController::Status::Kind::locked));
    QPushButton* unlock = notices->banner()->button();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unlock->isVisible(); }));
    // This local name hides the fixture's pane(), which would dereference a cloud pane that is not
    // there.
    LocalLibraryPane& pane = *view().localPane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.list()->isVisible(); })) << "the script's row";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    view().sidebar()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> met;
    for (int step = 0; step < 30 && QApplication::focusWidget() != pane.list(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met.append(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), pane.list()) << "Tab comes to the list";
    ASSERT_TRUE(met.contains(unlock)) << "Unlock…, before the list";
    // Goes through the stops before Unlock… and requires that none lies inside the local pane. The
    // notice then comes before the pane's first control and not merely before its list.
    for (QWidget* stop : std::as_const(met).mid(0, met.indexOf(unlock)))
        EXPECT_FALSE(pane.isAncestorOf(stop))
            << "a control of the pane below before Unlock…: " << stop->metaObject()->className();
    unlock->setFocus(Qt::TabFocusReason);
    save(*window, u"library-window-local-locked-notice-keyboard.png"_s);
    window.reset();
}

TEST_F(CloudLibraryWindowTest, foldersAreCreatedRenamedAndDeletedFromTheSidebar)
{
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    open();
    EXPECT_TRUE(view().showsFolderSection());
    // The line goes by the folders the writer has made. Unfiled has a row of its own even while
    // the line shows.
    EXPECT_TRUE(view().showsNoFoldersLine());
    EXPECT_EQ(view().newFolderButton()->toolTip(), u"New Folder"_s);
    auto* unfiled = sidebarWidget<CloudFolderSidebarLabel>(LibrarySource::unfiled());
    ASSERT_NE(unfiled, nullptr);
    EXPECT_EQ(unfiled->count(), 1);

    // Create: a taken name keeps the sheet open with its message; a free one closes it and selects it.
    api->writes.push_back(NativeCloudFolderWrite::conflict);
    // The single conflict queued above is used up by the first save in the sheet this opens.
    QTest::mouseClick(view().newFolderButton(), Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    QTest::keyClicks(sheet()->nameField(), u"Season Two"_s);
    // Attached before the click, so the signal can't be missed however soon the reply comes.
    QSignalSpy finished(sheet(), &CloudFolderNameSheet::saveFinished);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(arrived(finished));
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->messageLabel()->text(), u"A folder with that name already exists."_s);
    save(*sheet(), u"library-window-folder-sheet-duplicate.png"_s);
    QPointer<CloudFolderNameSheet> first = sheet();
    // The same name again. No answer is queued any more, so the API accepts it and the folder is
    // made.
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view().folderSheet(); }));
    EXPECT_TRUE(!first || !first->isVisible()) << "the sheet is gone after the folder was made";
    ASSERT_EQ(cloud->folderRows().size(), 1);
    // The id comes from the API's reply, so it is read here and not written out.
    const QString id = cloud->folderRows().first().folder.id;
    EXPECT_EQ(view().selection(), LibrarySource::folder(id));
    // Selecting the folder also makes it the target for new scripts, so the writer can go straight
    // on to write in it.
    EXPECT_EQ(library->cloudFolderForNewScripts(), id);
    EXPECT_EQ(pane().headerTitle()->text(), u"Season Two"_s);
    EXPECT_TRUE(pane().showsEmptyState());
    EXPECT_EQ(pane().emptyTitle()->text(), u"Nothing in this folder yet"_s);
    EXPECT_FALSE(view().showsNoFoldersLine());

    // The folder's menu, then a rename.
    std::unique_ptr<QMenu> menu(view().folderMenu(cloud->folderRows().first(), nullptr));
    EXPECT_EQ(
        actionTexts(*menu),
        (QStringList{u"New Screenplay in Folder"_s, u"-"_s, u"Rename…"_s, u"Delete…"_s, u"-"_s, u"New Folder…"_s}));
    // Goes through the createScript callback and is recorded there with its folder. No script is
    // made, so the folder stays empty.
    cloudLibraryWindowAction(*menu, u"New Screenplay in Folder"_s)->trigger();
    ASSERT_EQ(createdScripts.size(), 1);
    EXPECT_EQ(createdScripts.first().first, u"Untitled Screenplay"_s);
    EXPECT_EQ(createdScripts.first().second, id);
    cloudLibraryWindowAction(*menu, u"Rename…"_s)->trigger();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->name(), u"Season Two"_s);
    // Replaces the whole text, where typed keys would be added to the name already in the field.
    sheet()->nameField()->setText(u"Season 2"_s);
    QTest::keyClick(sheet()->nameField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view().folderSheet(); }));
    EXPECT_EQ(api->calls.last(), u"PATCH /api/folders/"_s + id);
    // The label is looked up again because the rename may have rebuilt the folder's row.
    EXPECT_EQ(sidebarWidget<CloudFolderSidebarLabel>(LibrarySource::folder(id))->title(), u"Season 2"_s);

    // Delete: "Cancel" keeps the folder; "Delete" removes it and shows no alert.
    for (const QString answer : {u"Cancel"_s, u"Delete"_s}) {
        // The second turn takes the first folder again, so it also depends on "Cancel" having left
        // the folder in place.
        view().confirmDelete(cloud->folderRows().first());
        QMessageBox* alert = view().deleteConfirmation();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), u"Delete \u201CSeason 2\u201D?"_s);
        if (answer == u"Delete"_s)
            save(*alert, u"library-window-folder-delete-alert.png"_s);
        // The signal is sent for both answers. A cancelled alert can thus be waited for just like
        // a finished delete.
        QSignalSpy ended(&view(), &LocalLibraryView::folderDeleteFinished);
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer)
                button->click();
        ASSERT_TRUE(arrived(ended));
        EXPECT_TRUE(!view().deleteConfirmation() || !view().deleteConfirmation()->isVisible());
    }
    EXPECT_EQ(view().deleteFailure(), nullptr);
    EXPECT_TRUE(cloud->folderRows().isEmpty());
    // The folder was the selected source. With its row gone the view falls back to the whole cloud
    // list, so the selection never points at a missing row.
    EXPECT_EQ(view().selection(), LibrarySource::cloud()) << "the selected folder vanished";
}

TEST_F(CloudLibraryWindowTest, theEmptyCloudPageReadsItsSentenceWhole)
{
    open();
    click(LibrarySource::cloud());
    ASSERT_TRUE(pane().showsEmptyState());
    // Checks the size the window opens with and a small one, where the sentence has less width and
    // may wrap onto more lines.
    for (const QSize size : {window->size(), QSize(820, 540)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        QLabel* sentence = pane().emptyDescription();
        ASSERT_TRUE(sentence->isVisible());
        EXPECT_EQ(sentence->text(), u"Screenplays saved to this Quirewell account will appear here."_s);
        // Every wrapped line has the room it needs: as wide as its longest word, as tall as its lines.
        const QFontMetrics metrics(sentence->font());
        // Wrapping breaks between words, so the label must be at least as wide as the widest word
        // on its own.
        for (const QString& word : sentence->text().split(u' '))
            EXPECT_LE(metrics.horizontalAdvance(word), sentence->contentsRect().width());
        EXPECT_GE(sentence->contentsRect().height(), sentence->heightForWidth(sentence->width()))
            << sentence->width() << " wide";
        // Lays the sentence out with the same wrapping and centring as the label, then asks
        // whether the result fits inside it.
        const QRect box =
            metrics.boundingRect(sentence->contentsRect(), Qt::TextWordWrap | Qt::AlignHCenter, sentence->text());
        EXPECT_TRUE(sentence->contentsRect().contains(box))
            << box.width() << "x" << box.height() << " in " << sentence->contentsRect().width() << "x"
            << sentence->contentsRect().height();
    }
    save(*window, u"library-window-cloud-empty.png"_s);
}

TEST_F(CloudLibraryWindowTest, aRefusedDeleteIsToldInAnAlertThatClosesOnOK)
{
    api->listing.folders = {CloudLibraryFolder{u"f-1"_s, {}, u"Drafts"_s, {}}};
    open();
    // Queued after the listing has loaded, so the next folder write, the delete, is refused.
    api->writes.push_back(NativeCloudFolderWrite::conflict);

    view().confirmDelete(cloud->folderRows().first());
    // The alert doesn't block: confirmDelete() returns with it on screen, which leaves room to
    // attach the spy before the button is pressed.
    QSignalSpy ended(&view(), &LocalLibraryView::folderDeleteFinished);
    for (QAbstractButton* button : view().deleteConfirmation()->buttons())
        if (button->text() == u"Delete"_s)
            button->click();
    ASSERT_TRUE(arrived(ended));

    QMessageBox* failure = view().deleteFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), u"The folder couldn\u2019t be deleted."_s);
    EXPECT_EQ(failure->informativeText(), u"That folder couldn\u2019t be saved. Try again in a moment."_s);
    EXPECT_TRUE(failure->isVisible());
    failure->button(QMessageBox::Ok)->click();
    // Runs the deletions Qt has put off until the event loop turns, so an alert that deletes
    // itself is gone by the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!view().deleteFailure() || !view().deleteFailure()->isVisible());
    // A refused delete leaves the folder where it was.
    EXPECT_EQ(cloud->folderRows().size(), 1);
}

TEST_F(CloudLibraryWindowTest, theMoveMenuFilesAScriptAndARefusedMoveIsUndoneWithTheInlineMessage)
{
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    // The third value is the readable name and the fourth the sealed one. The second folder has
    // just sealed text that can't be opened, so its entry reads "Locked folder" and can't be
    // chosen.
    api->listing.folders = {CloudLibraryFolder{u"f-a"_s, {}, u"Act One"_s, {}},
                            CloudLibraryFolder{u"f-b"_s, {}, {}, u"sealed"_s}};
    open();
    click(LibrarySource::cloud());

    std::unique_ptr<QMenu> menu(pane().makeContextMenu(0, nullptr));
    auto* move = menu->findChild<CloudMoveToFolderMenu*>();
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->isEnabled());
    EXPECT_EQ(actionTexts(*move), (QStringList{u"Unfiled"_s, u"-"_s, u"Act One"_s, u"Locked folder"_s}));
    // A script without a folder is in Unfiled, so that entry carries the check mark.
    EXPECT_TRUE(cloudLibraryWindowAction(*move, u"Unfiled"_s)->isChecked());
    EXPECT_FALSE(cloudLibraryWindowAction(*move, u"Unfiled"_s)->isEnabled()) << "the current place can't be chosen";
    EXPECT_FALSE(cloudLibraryWindowAction(*move, u"Locked folder"_s)->isEnabled());
    // Shown for the picture alone. The actions below are triggered directly and work with the menu
    // hidden.
    move->popup(window->mapToGlobal(QPoint(300, 200)));
    save(*move, u"library-window-move-menu.png"_s);
    move->hide();

    // No answer is queued, so the API accepts the move. The script goes from Unfiled to the
    // folder, and the counts change from 1 and 0 to 0 and 1.
    cloudLibraryWindowAction(*move, u"Act One"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->documents().first().folderId == u"f-a"_s; }));
    EXPECT_EQ(sidebarWidget<CloudFolderSidebarLabel>(LibrarySource::folder(u"f-a"_s))->count(), 1);
    EXPECT_EQ(sidebarWidget<CloudFolderSidebarLabel>(LibrarySource::unfiled())->count(), 0);

    // A new menu, since the entries' check marks belong to the moment the menu is made.
    std::unique_ptr<QMenu> again(pane().makeContextMenu(0, nullptr));
    auto* second = again->findChild<CloudMoveToFolderMenu*>();
    EXPECT_TRUE(cloudLibraryWindowAction(*second, u"Act One"_s)->isChecked());
    EXPECT_TRUE(cloudLibraryWindowAction(*second, u"Unfiled"_s)->isEnabled());
    // The next write is refused as if the script or the folder had gone. The script must end up in
    // "f-a", where the accepted move left it, and not in Unfiled.
    api->writes.push_back(NativeCloudFolderWrite::notFound);
    cloudLibraryWindowAction(*second, u"Unfiled"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->inlineMessage().has_value(); }));
    EXPECT_EQ(cloud->documents().first().folderId, u"f-a"_s) << "the move is undone";
    EXPECT_TRUE(pane().footer()->isVisible());
    EXPECT_EQ(pane().footerMessage()->text(),
              u"That script or folder is no longer in Quirewell Cloud. Refresh to see the latest."_s);
}

TEST_F(CloudLibraryWindowTest, newFolderSendsTheWriterToSignInOrUnlockFirst)
{
    open();
    // Changed after open(); the callbacks read the field again when newFolder() asks.
    availability = NativeAutoSaveAvailability::hidden();
    // Counts the changes in both directions: once when the setup is asked for and once when it is
    // completed.
    QSignalSpy asked(&view(), &LocalLibraryView::accessSetupChanged);
    view().newFolder();
    EXPECT_TRUE(view().showsAccessSetup());
    EXPECT_EQ(view().folderSheet(), nullptr);
    view().accessSetupCompleted();
    EXPECT_FALSE(view().showsAccessSetup());

    // Here the writer is signed in but locked. No sign-in is asked for and no folder sheet opens,
    // so the count stays at the 2 from the first part.
    availability = NativeAutoSaveAvailability::unavailable(NativeAutoSaveAvailability::unlockMessage());
    view().newFolder();
    EXPECT_FALSE(view().showsAccessSetup());
    EXPECT_EQ(view().folderSheet(), nullptr);
    EXPECT_EQ(asked.count(), 2);
}

TEST_F(CloudLibraryWindowTest, theSelectionPicksTheDetailAndTheFolderForNewScripts)
{
    // The script is filed in the only folder, which leaves Unfiled empty for the second half of
    // the test.
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5), u"f-a"_s)};
    api->listing.folders = {CloudLibraryFolder{u"f-a"_s, {}, u"Act One"_s, {}}};
    open();
    // The order of the sidebar from top to bottom: the two places, then Unfiled, then the writer's
    // folders.
    EXPECT_EQ(view().sidebarSources(),
              (QList<LibrarySource>{LibrarySource::local(), LibrarySource::cloud(), LibrarySource::unfiled(),
                                    LibrarySource::folder(u"f-a"_s)}));

    click(LibrarySource::folder(u"f-a"_s));
    EXPECT_EQ(view().selection(), LibrarySource::folder(u"f-a"_s));
    EXPECT_EQ(library->cloudFolderForNewScripts(), u"f-a"_s);
    EXPECT_TRUE(pane().isVisible());
    EXPECT_EQ(pane().headerTitle()->text(), u"Act One"_s);
    EXPECT_EQ(pane().headerDescription()->text(), u"A folder in Quirewell Cloud. New scripts made here go into it."_s);
    EXPECT_EQ(pane().list()->model()->rowCount(), 1);
    // The button takes its folder from the selection, so the same button asks for a script with no
    // folder once Unfiled is selected below.
    QTest::mouseClick(pane().newScreenplayButton(), Qt::LeftButton);
    ASSERT_EQ(createdScripts.size(), 1);
    EXPECT_EQ(createdScripts.first().second, u"f-a"_s);

    click(LibrarySource::unfiled());
    EXPECT_EQ(library->cloudFolderForNewScripts(), std::nullopt);
    EXPECT_TRUE(pane().showsEmptyState());
    // The library does have a script, so the empty page says that all are filed and not that there
    // are none.
    EXPECT_EQ(pane().emptyTitle()->text(), u"Every script is in a folder"_s);
    QTest::mouseClick(pane().newScreenplayButton(), Qt::LeftButton);
    EXPECT_EQ(createdScripts.last().second, std::nullopt);

    click(LibrarySource::local());
    EXPECT_TRUE(view().localPane()->isVisible());
    EXPECT_FALSE(pane().isVisible());

    QSignalSpy asked(&view(), &LocalLibraryView::accessSetupChanged);
    // The request comes as a notification from elsewhere in the program. Posted twice, it must
    // raise the signal once, because the second finds the setup already asked for.
    library->notifications().post(QString::fromLatin1(LibraryNotifications::signInRequested));
    library->notifications().post(QString::fromLatin1(LibraryNotifications::signInRequested));
    EXPECT_TRUE(view().showsAccessSetup());
    EXPECT_EQ(asked.count(), 1) << "asking again while the sheet is asked for changes nothing";
}

TEST_F(CloudLibraryWindowTest, whileTheWriterSignsInThePaneShowsTheCodeAndCancelStopsIt)
{
    // This browser reports that it opened, so the pane has no need to show the link.
    SigningIn signingIn([](const QUrl&) { return true; });
    NativeAccessController& controller = *signingIn.controller;
    auto& accessAPI = signingIn.api;
    // The controller first looks for a saved account. Starting the sign-in before that has ended
    // would mix the two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.hasCompletedInitialRestore(); }));
    access = &controller;
    // The controller starts without a token of its own, and the cloud library reads the fixture's
    // credentials. Both must be signed out for the connect page to show.
    credentials->setToken(std::nullopt);
    open(false);
    click(LibrarySource::cloud());

    pane().connectButton()->click();
    // The sign-in is under way but no code has come, because the API's reply waits for the test.
    // That is the moment when the pane reads "Starting secure browser sign-in…".
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().kind == NativeAccessState::Kind::connecting; }));
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::signInProgress);
    EXPECT_EQ(pane().progressTitle()->text(), u"Finish signing in in your browser"_s);
    EXPECT_EQ(pane().progressDetail()->text(), u"Starting secure browser sign-in…"_s);
    accessAPI->device.answer(ManualAccessAPI::deviceCode(u"WXYZ-1234"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().userCode.has_value(); }));
    EXPECT_EQ(pane().progressDetail()->text(), u"Confirmation code: WXYZ-1234"_s);
    EXPECT_TRUE(pane().cancelButton()->isVisible());
    save(*window, u"library-window-cloud-signing-in.png"_s);

    QTest::mouseClick(pane().cancelButton(), Qt::LeftButton);
    // Cancelling takes effect within the click itself, so there is nothing to wait for.
    EXPECT_EQ(controller.state(), NativeAccessState::signedOut());
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::connect);
    // The controller belongs to signingIn on this stack, so the window that points to it goes
    // first.
    window.reset();
}

TEST_F(CloudLibraryWindowTest, withoutABrowserTheWaitingPaneShowsTheLinkBesideTheCode)
{
    int asked = 0;
    // Counts the attempts and reports each one as failed, as on a computer without a browser.
    SigningIn signingIn([&](const QUrl&) {
        ++asked;
        return false;
    });
    NativeAccessController& controller = *signingIn.controller;
    auto& accessAPI = signingIn.api;
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.hasCompletedInitialRestore(); }));
    access = &controller;
    credentials->setToken(std::nullopt);
    open(false);
    click(LibrarySource::cloud());
    // The reply is given before the button is pressed, so the code is ready as soon as the sign-in
    // asks for it.
    accessAPI->device.answer(ManualAccessAPI::deviceCode(u"WXYZ-1234"_s));

    pane().connectButton()->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().userCode.has_value(); }));
    EXPECT_EQ(pane().shows(), CloudLibraryView::Shows::signInProgress) << "still waiting, not failed";
    EXPECT_EQ(pane().progressDetail()->text(), u"Confirmation code: WXYZ-1234"_s);
    // Found by object name, since the pane's accessors used in these tests cover the title, the
    // detail and the Cancel button but not the link.
    auto* link = pane().findChild<QLabel*>(u"signInLinkAddress"_s);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isVisible());
    EXPECT_EQ(link->text(), u"http://127.0.0.1/device?user_code=WXYZ-1234"_s);
    // Without a browser here the writer has to carry the address elsewhere, so it must be possible
    // to select it.
    EXPECT_TRUE(link->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* hint = pane().findChild<QLabel*>(u"signInLinkHint"_s);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    QPushButton* again = nullptr;
    for (QPushButton* button : pane().findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == u"Open Browser Again"_s)
            again = button;
    ASSERT_TRUE(again);
    // Maps the label into the pane's coordinates before comparing. Its own geometry is relative to
    // its parent.
    EXPECT_TRUE(pane().rect().contains(QRect(link->mapTo(&pane(), QPoint(0, 0)), link->size())))
        << "the link shows whole";
    // At its present width, each label must be at least as tall as its wrapped text.
    for (const QLabel* label : {link, hint})
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "every line shows: " << label->text().toStdString();
    save(*window, u"library-window-cloud-signing-in-no-browser.png"_s);

    QTest::mouseClick(again, Qt::LeftButton);
    // Once when the sign-in began and once for the button.
    EXPECT_EQ(asked, 2);
    QTest::mouseClick(pane().cancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller.state(), NativeAccessState::signedOut());
    window.reset();
}

TEST_F(CloudLibraryWindowTest, whileLockedNoFolderChangesAndEveryTextSaysWhy)
{
    // One folder with a readable name and one with just a sealed name, so the test can tell what
    // changes for every folder from what changes for those that can't be read.
    api->listing.folders = {CloudLibraryFolder{u"f-a"_s, {}, u"Act One"_s, {}},
                            CloudLibraryFolder{u"f-b"_s, {}, {}, u"c2VhbGVk"_s}};
    open();
    // Takes the key away after the listing has loaded. The folders stay in the sidebar, so this is
    // a library that is locked and not one that is empty.
    cloud->useAccountKey(nullptr, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud->unlockKey(); }));

    EXPECT_EQ(view().newFolderButton()->toolTip(), u"Unlock your scripts on this computer to change folders."_s);
    // The tooltip turns into the reason, while the spoken name stays the same and still says what
    // the button is.
    EXPECT_EQ(view().newFolderButton()->accessibleName(), u"New Folder"_s);
    QListWidgetItem* locked = sidebarItem(LibrarySource::folder(u"f-b"_s));
    ASSERT_TRUE(locked);
    auto* label = sidebarWidget<CloudFolderSidebarLabel>(LibrarySource::folder(u"f-b"_s));
    EXPECT_EQ(label->title(), u"Locked folder"_s);
    EXPECT_EQ(label->systemImage(), u"lock"_s);
    EXPECT_TRUE(label->isMuted());
    EXPECT_EQ(locked->toolTip(), u"Unlock your scripts on this computer to see this folder\u2019s name."_s);

    // Both folders get the same entries. Even the one whose name is readable can't be renamed or
    // deleted while locked.
    for (const CloudLibraryFolderRow& row : cloud->folderRows()) {
        std::unique_ptr<QMenu> menu(view().folderMenu(row, nullptr));
        EXPECT_EQ(actionTexts(*menu),
                  (QStringList{u"New Screenplay in Folder"_s, u"-"_s, u"Rename…"_s, u"Delete…"_s, u"-"_s,
                               u"Unlock to Change Folders…"_s, u"-"_s, u"New Folder…"_s}));
        EXPECT_FALSE(cloudLibraryWindowAction(*menu, u"New Screenplay in Folder"_s)->isEnabled());
        EXPECT_FALSE(cloudLibraryWindowAction(*menu, u"Rename…"_s)->isEnabled());
        EXPECT_FALSE(cloudLibraryWindowAction(*menu, u"Delete…"_s)->isEnabled());
        // New Folder… stays enabled while the entries that change this folder are off.
        EXPECT_TRUE(cloudLibraryWindowAction(*menu, u"New Folder…"_s)->isEnabled());
    }
    // The last row is the folder with the sealed name. Asking to delete it must not even bring up
    // the question.
    view().confirmDelete(cloud->folderRows().last());
    EXPECT_EQ(view().deleteConfirmation(), nullptr) << "a folder whose name can't be read is not deleted";

    click(LibrarySource::cloud());
    // The listing has no scripts, so there is no row 0 to make a menu for.
    std::unique_ptr<QMenu> none(pane().makeContextMenu(0, nullptr));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(pane().showsEmptyState());
    EXPECT_EQ(pane().emptyTitle()->text(), u"No cloud screenplays"_s);
    EXPECT_EQ(pane().emptyDescription()->text(), u"Screenplays saved to this Quirewell account will appear here."_s);
    click(LibrarySource::folder(u"f-b"_s));
    EXPECT_EQ(pane().headerTitle()->text(), u"Locked folder"_s);
    // The empty page's sentence depends on what is selected: a folder, Unfiled and the whole cloud
    // list each have their own.
    EXPECT_EQ(pane().emptyDescription()->text(),
              u"Make a new screenplay here, or move one in from its right-click menu."_s);
    click(LibrarySource::unfiled());
    EXPECT_EQ(pane().emptyDescription()->text(), u"Scripts that aren\u2019t in a folder will appear here."_s);
}

TEST_F(CloudLibraryWindowTest, theSharedRowWithoutTheSharedLibrarysLabelReadsSharedWithYou)
{
    QTemporaryDir folder;
    ManualClock accessClock;
    SerialExecutor queue{u"test credentials"_s};
    auto accessAPI = std::make_shared<ManualAccessAPI>();
    auto accessCredentials = std::make_shared<InMemoryCredentials>();
    accessCredentials->setToken(u"token-1"_s);
    auto identity = std::make_shared<NativeAccountIdentityStore>(folder.filePath(u"account.json"_s), accessAPI,
                                                                 [&] { return accessClock.now(); });
    // A stored identity together with the token lets the controller restore an account without a
    // sign-in, which the wait below checks.
    identity->keep({u"user-1"_s, u"writer@example.test"_s, u"Test Writer"_s});
    NativeAccessController::Services services{
        accessAPI, accessCredentials, identity, &accessClock, [](const QUrl&) { return true; }, {}, &queue};
    NativeAccessController controller(std::move(services), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().kind == NativeAccessState::Kind::account; }));
    access = &controller;
    open();
    // The fixture's shared pointer is still null, so no shared library supplies a label. The
    // sidebar has to name the row by itself.
    cloud->setSharedEnabled(true);

    QListWidgetItem* row = sidebarItem(LibrarySource::sharedWithYou());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), u"Shared with you"_s);
    save(*view().splitter()->widget(0), u"library-sidebar-shared-with-you.png"_s);
    // The controller and its services are locals of this test and end with it, so the window is
    // taken down before them.
    window.reset();
}

namespace {

// Every object under `root` in the accessibility tree, as screen readers walk it.
void collectAccessible(QAccessibleInterface* root, QList<QAccessibleInterface*>& into)
{
    if (!root)
        return;
    // An object goes in before its children, so roles collected later keep the order of the tree.
    // Null children are skipped by the check above.
    into.append(root);
    for (int index = 0; index < root->childCount(); ++index)
        collectAccessible(root->child(index), into);
}

// Returns every match and not just the first. Comparing the whole list then also catches an object
// that appears twice under one name.
QList<QAccessible::Role> rolesNamed(const QList<QAccessibleInterface*>& all, const QString& name)
{
    QList<QAccessible::Role> roles;
    for (QAccessibleInterface* each : all)
        if (each->text(QAccessible::Name) == name)
            roles.append(each->role());
    return roles;
}

} // namespace

// The folder section as a screen reader and the keyboard meet it: its title and the line saying there are
// no folders are text, not rows of a list; the New Folder button is in the tree and a stop of Tab between
// the places and the folders; the column edge is a separator, not an object of unknown role.
TEST_F(CloudLibraryWindowTest, theFolderSectionReadsAsATitleAButtonAndAList)
{
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    open();
    ASSERT_TRUE(view().showsNoFoldersLine());
    QList<QAccessibleInterface*> all;
    collectAccessible(QAccessible::queryAccessibleInterface(window.get()), all);

    EXPECT_EQ(rolesNamed(all, u"New Folder"_s), QList{QAccessible::Button}) << "the button is in the tree";
    // Two objects share this name, and their order is the tree's: first the title, then the list
    // it names.
    EXPECT_EQ(rolesNamed(all, u"Folders"_s), (QList{QAccessible::StaticText, QAccessible::List}))
        << "the title is text, and names the list of folders";
    EXPECT_EQ(rolesNamed(all, u"No folders yet. Group scripts by project or draft."_s), QList{QAccessible::StaticText});
    EXPECT_EQ(rolesNamed(all, u"Unfiled"_s), QList{QAccessible::ListItem});
    // Asks for membership alone, since other objects may bear the same name.
    EXPECT_TRUE(rolesNamed(all, u"Quirewell Cloud"_s).contains(QAccessible::ListItem));
    for (QAccessibleInterface* each : all)
        EXPECT_NE(each->role(), QAccessible::Grip) << "a splitter handle reads as of unknown role";
    // Qt numbers a splitter's handles by the widget to their right and keeps handle 0 hidden, so 1
    // is the edge between the sidebar and the detail.
    auto* handle = view().splitter()->handle(1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(handle)->role(), QAccessible::Separator);

    click(LibrarySource::cloud());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view().sidebar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view().sidebar(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view().newFolderButton()) << "Tab from the places reaches New Folder";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view().folderList()) << "and then the folders";
    // Focus and selection are separate here. If Tab selected a folder, passing through the sidebar
    // would change the page the writer is on.
    EXPECT_EQ(view().selection(), LibrarySource::cloud()) << "the keyboard coming into the folders selects none";
    QTest::keyClick(view().folderList(), Qt::Key_Space);
    EXPECT_EQ(view().selection(), LibrarySource::unfiled()) << "Space shows the row the keyboard is on";
    // The places and the folders are separate list widgets, each with its own selection. The view
    // has to clear one when a row is chosen in the other.
    EXPECT_TRUE(view().sidebar()->selectedItems().isEmpty()) << "one row is selected in the whole sidebar";

    QWidget& sidebar = *view().splitter()->widget(0);
    const QRect title = view().newFolderButton()->parentWidget()->geometry();
    EXPECT_GT(title.height(), 0);
    EXPECT_TRUE(view().newFolderButton()->isVisible());
    // The visible region shrinks when a parent clips the button, so equal sizes mean that all of
    // it can be seen.
    EXPECT_TRUE(view().newFolderButton()->visibleRegion().boundingRect().size() == view().newFolderButton()->size())
        << "the button is drawn whole";
    save(sidebar, u"library-sidebar-folder-section.png"_s);
}

// The sidebar in the first frame drawn once the listing arrives (read as the view has rebuilt it, before
// the event loop turns again): the line saying there are no folders sits below the folder rows, not where
// it was while they were hidden. And the Recent header at the narrowest width the window allows, its
// usual width and a wide one: the description wraps and reads whole, the buttons beside it on the right.
TEST_F(CloudLibraryWindowTest, theNoFoldersLineSitsBelowTheFoldersAndTheRecentHeaderReadsWholeAtAnyWidth)
{
    api->listing.documents = {document(u"doc-1"_s, u"Pilot"_s, at(24 * 60 - 5))};
    // Signed out at first: no folder section, and the line is hidden where the folders would start.
    ASSERT_TRUE(credentials->deleteSessionToken());
    open(false);
    // Found by name while it is still hidden; the same label is measured once the listing arrives.
    QLabel* line = window->findChild<QLabel*>(u"noFoldersLine"_s);
    ASSERT_TRUE(line);
    ASSERT_FALSE(view().folderList()->isVisibleTo(window.get())) << "no folders before the listing";
    ASSERT_TRUE(credentials->storeSessionToken(u"token-1"_s));
    QRect lastRow;
    QRect lineGeometry;
    QPixmap firstFrame;
    {
        // The connection lasts as long as this object. It ends with the block, so later state
        // changes never reach a function that refers to these locals.
        QObject watch;
        // Connected after open(), and so after what the view connected there. Qt calls slots in
        // the order they were connected, so the view has rebuilt its rows by the time this one
        // runs.
        QObject::connect(cloud.get(), &CloudDocumentLibrary::stateChanged, &watch, [&] {
            QListWidget* folders = view().folderList();
            // Skips states before the listing, a state without rows, and any later change once the
            // first frame is taken.
            if (cloud->state().kind != CloudLibraryState::Kind::loaded || !firstFrame.isNull() || folders->count() == 0)
                return;
            const QRect row = folders->visualItemRect(folders->item(folders->count() - 1));
            // The row's rectangle is in the list's viewport and the line's is in its parent, so
            // the row is mapped into that parent to make the two comparable.
            lastRow = QRect(folders->viewport()->mapTo(line->parentWidget(), row.topLeft()), row.size());
            lineGeometry = line->geometry();
            firstFrame = view().splitter()->widget(0)->grab();
        });
        cloud->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !firstFrame.isNull(); }));
    }
    ASSERT_TRUE(view().showsNoFoldersLine());
    EXPECT_EQ(lastRow.height(), 28) << "Unfiled, the one folder row";
    EXPECT_GT(lineGeometry.top(), lastRow.bottom()) << "the line is drawn below the last folder row, not over it";
    EXPECT_TRUE(firstFrame.save(QwTest::artifactDir() + u"/library-sidebar-no-folders-line.png"_s));

    LocalLibraryPane& recent = *view().localPane();
    ASSERT_EQ(recent.subtitle(), u"Scripts on This Computer and in Quirewell Cloud, each marked by where it lives."_s);
    // The pane offers the description as text, so its label is found by that text.
    QLabel* subtitle = nullptr;
    for (QLabel* label : recent.findChildren<QLabel*>())
        if (label->text() == recent.subtitle())
            subtitle = label;
    ASSERT_TRUE(subtitle);
    QWidget& header = *subtitle->parentWidget();
    // Direct children only, so that buttons nested deeper in the header don't count.
    const QList<QPushButton*> buttons = header.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 2) << "Open… and New Screenplay";

    // Takes the larger of the width set as the minimum and the one the layout asks for. The window
    // can't be made narrower than either.
    const int narrowest = std::max(window->minimumWidth(), window->minimumSizeHint().width());
    for (const int width : {narrowest, 980, 1400}) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        // A resize may reach the window later than the call, and geometry read before that would
        // belong to the previous width.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == width; }));
        const QRect shown = subtitle->contentsRect();
        // Measures with the label's own alignment and wrapping. Without the wrap flag, a
        // description drawn on two lines would be measured as one long line.
        const QRect needed = subtitle->fontMetrics().boundingRect(
            shown, int(subtitle->alignment()) | (subtitle->wordWrap() ? Qt::TextWordWrap : 0), subtitle->text());
        EXPECT_TRUE(shown.contains(needed)) << "the description's text, " << needed.width() << "×" << needed.height()
                                            << ", fits its label's " << shown.width() << "×" << shown.height();
        EXPECT_LE(subtitle->heightForWidth(subtitle->width()), subtitle->height());
        EXPECT_TRUE(window->rect().contains(QRect(subtitle->mapTo(window.get(), QPoint()), subtitle->size())))
            << "the label lies within the window";
        for (const QPushButton* button : buttons) {
            // The buttons and the description have the same parent, so their positions can be
            // compared directly.
            EXPECT_GT(button->x(), subtitle->geometry().right()) << button->text().toStdString() << " on its right";
            EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window.get(), QPoint()), button->size())))
                << button->text().toStdString() << " within the window";
        }
        if (width == narrowest)
            save(*window, u"library-window-recent-narrowest.png"_s);
    }
}
