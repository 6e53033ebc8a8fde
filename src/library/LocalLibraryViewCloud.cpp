/*
 * Connects the cloud library to the library window: it fills the sidebar and folder list, chooses
 * the detail pane for the selected source, and runs the folder menu, name sheet and delete
 * confirmation. setCloud comes first; it stores the services, builds the panes and connects
 * signals, so that later library, account and encryption changes lead to sidebar rebuilds,
 * refreshes and key hand-overs. A selection goes through select, which moves the highlighted row,
 * swaps the pane and then tells listeners. List items carry their source's tag, so a rebuild can
 * discard the rows and still find the selected one.
 */
#include "library/LocalLibraryView.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "icons/SystemSymbol.h"
#include "library/CloudFolderConfirmation.h"
#include "library/CloudFolderNameSheet.h"
#include "library/CloudFolderSidebarLabel.h"
#include "library/CloudLibraryActions.h"
#include "library/CloudLibraryView.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryPane.h"
#include "library/SharedWithYouSource.h"
#include "recovery/AutosavePreferences.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/NativeEncryptionController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <utility>

namespace {

const QString unlockToChangeFolders = QStringLiteral("Unlock your scripts on this computer to change folders.");

// Takes the pointer by value, so the coroutine keeps its own copy while it waits. A null
// controller ends it at once, which lets callers start a refresh without checking for one.
QCoro::Task<void> runRefreshEncryption(QPointer<NativeEncryptionController> encryption)
{
    // The controller coalesces: a request while one runs costs one more run.
    if (encryption)
        co_await encryption->refresh();
}

} // namespace

// The detail stack and the local pane must exist by now, and cloud.library must be set, since they
// are used without a check. Access, encryption and notifications may be null; their signals are
// then not connected.
void LocalLibraryView::setCloud(Cloud cloud)
{
    // A missing shared source is replaced by one this view owns, so the rest of the code can use
    // m_cloud->shared without a null check. This has to happen before the move below.
    if (!cloud.shared) {
        m_noShared = std::make_unique<SharedWithYouSource>();
        cloud.shared = m_noShared.get();
    }
    m_cloud = std::move(cloud);
    CloudDocumentLibrary& library = *m_cloud->library;
    m_cloudPane = new CloudLibraryView(library, *m_cloud->shared, m_library.notifications(), m_cloud->access,
                                       m_cloud->encryption, m_cloud->coordination, m_cloud->parts, m_clock, m_details);
    m_details->addWidget(m_cloudPane);
    // The shared-with-you list is its library's own view; until it exists the column is empty.
    m_sharedPane = m_cloud->shared->makePane(m_details);
    // An empty widget stands in when the source makes no pane, so showDetail has something to
    // switch to.
    if (!m_sharedPane)
        m_sharedPane = new QWidget(m_details);
    m_details->addWidget(m_sharedPane);
    m_localPane->setCloud(library, m_cloud->access, m_cloud->encryption, m_cloud->coordination);

    // Rows are rebuilt before the selection is checked. If folderRowsChanged then falls back to
    // the whole cloud library, the highlight moves within lists that are already current.
    connect(&library, &CloudDocumentLibrary::stateChanged, this, [this] {
        rebuildSidebar();
        folderRowsChanged();
        // A listing means the service answers again. An encryption status that could not reach it (the
        // application started offline) would otherwise keep the scripts locked, with their key on this
        // computer, until the application next becomes active. A listing made with the window closed
        // (the coordinator's own reload) counts as much.
        NativeEncryptionController* encryption = m_cloud->encryption;
        if (encryption && m_cloud->library->state().kind == CloudLibraryState::Kind::loaded
            && encryption->status().is(NativeEncryptionController::Status::Kind::unavailable))
            refreshEncryption();
    });
    connect(&library, &CloudDocumentLibrary::folderRowsChanged, this, [this] {
        rebuildSidebar();
        folderRowsChanged();
    });
    // Folder counts are worked out from the documents, so a changed document list needs new folder
    // labels even when the folders are the same.
    connect(&library, &CloudDocumentLibrary::documentsChanged, this, [this] {
        rebuildSidebar();
        // A script that left the private library (shared, moved here) takes its copy with it.
        if (m_cloudCopies)
            m_cloudCopies->model().reload();
    });
    connect(&library, &CloudDocumentLibrary::rowsChanged, this, &LocalLibraryView::rebuildSidebar);
    connect(&library, &CloudDocumentLibrary::sharedEnabledChanged, this, &LocalLibraryView::rebuildSidebar);
    connect(m_cloud->shared, &SharedWithYouSource::changed, this, &LocalLibraryView::rebuildSidebar);
    if (NativeAccessController* access = m_cloud->access) {
        // Seeded before connecting, so the first stateChanged is compared with the real starting
        // state. An account already signed in is then not mistaken for a new sign-in.
        m_signedIn = access->state().kind == NativeAccessState::Kind::account;
        connect(access, &NativeAccessController::stateChanged, this, [this, access] {
            const bool signedIn = access->state().kind == NativeAccessState::Kind::account;
            const bool changed = signedIn != m_signedIn;
            // Stored before the rebuild, because showsSharedWithYou reads m_signedIn to decide on
            // the shared row. The comparison above had to be made first, while the member still
            // held the old value.
            m_signedIn = signedIn;
            rebuildSidebar();
            // Going from signed out to signed in refreshes the listing; a change from one account
            // state to another, or a sign-out, just rebuilds the sidebar.
            if (m_onScreen && changed && signedIn)
                m_cloud->library->refreshIfConnected();
        });
    }
    if (NativeEncryptionController* encryption = m_cloud->encryption) {
        connect(encryption, &NativeEncryptionController::statusChanged, this, [this, encryption] {
            if (!m_onScreen)
                return;
            // The library gets the new key before the replay below starts, so work replayed after
            // an unlock finds the key already handed over.
            handOverKey();
            // The copies' titles are read with the key unlocked here: a new status may unlock or lock them.
            if (m_cloudCopies)
                m_cloudCopies->model().reload();
            if (encryption->status().is(NativeEncryptionController::Status::Kind::unlocked)
                && m_cloud->coordination.replay)
                m_cloud->coordination.replay();
        });
    }
    if (NativeCloudNotifications* notices = m_cloud->notifications) {
        // Queued, so the handler runs from the event loop after the emitter has finished, not
        // inside its call. Going through notified applies the same on-screen rule as the other
        // refresh requests.
        connect(
            notices, &NativeCloudNotifications::cloudLibraryNeedsRefresh, this,
            [this] { notified(QString::fromLatin1(LibraryNotifications::cloudLibraryNeedsRefresh)); },
            Qt::QueuedConnection);
        connect(
            notices, &NativeCloudNotifications::cloudDocumentsReidentified, this,
            [this] {
                if (m_onScreen)
                    m_cloud->library->refresh();
            },
            Qt::QueuedConnection);
        connect(
            notices, &NativeCloudNotifications::documentLineageNeeded, this,
            [this] {
                if (!m_onScreen)
                    return;
                // This starts the encryption refresh without waiting for it, so the library
                // refresh on the next line may begin before the new status is known. A status
                // change is then picked up by the statusChanged handler.
                refreshEncryption();
                m_cloud->library->refresh();
            },
            Qt::QueuedConnection);
    }
    // A selection may have been made before there was a cloud, when showDetail could offer just
    // the local pane. Both the rows and the pane are therefore worked out again.
    rebuildSidebar();
    showDetail();
    // If the window is already showing, its on-screen work ran without a cloud and has to be run
    // again now.
    if (m_onScreen)
        comeOnScreen();
}

// Names other than the three tested here are ignored, and a cloud refresh is dropped when no cloud
// has been set.
void LocalLibraryView::notified(const QString& name)
{
    // Seen only while the window is on screen; coming back refreshes anyway.
    if (!m_onScreen)
        return;
    if (name == QLatin1StringView(LibraryNotifications::signInRequested)) {
        setShowsAccessSetup(true);
        return;
    }
    if (name == QLatin1StringView(LibraryNotifications::localLibraryNeedsRefresh))
        m_library.refresh();
    else if (name == QLatin1StringView(LibraryNotifications::cloudLibraryNeedsRefresh) && m_cloud)
        m_cloud->library->refreshIfConnected();
}

// ---- Sidebar and selection

bool LocalLibraryView::showsSharedWithYou() const
{
    // The signed-in test uses the stored m_signedIn, which stays at its initial value when there
    // is no access controller.
    return m_cloud && m_signedIn && m_cloud->library->sharedEnabled();
}

bool LocalLibraryView::showsFolderSection() const
{
    // In any other state the section is hidden, so an unfinished listing is not presented as a
    // library without folders.
    return m_cloud && m_cloud->library->state().kind == CloudLibraryState::Kind::loaded;
}

// Lists the sources as displayed, the main list first and then the folders. Rows whose tag does
// not parse are left out.
QList<LibrarySource> LocalLibraryView::sidebarSources() const
{
    QList<LibrarySource> sources;
    for (const QListWidget* list : {m_sidebar, m_folderList}) {
        for (int index = 0; index < list->count(); ++index) {
            if (const std::optional<LibrarySource> source =
                    LibrarySource::fromTag(list->item(index)->data(Qt::UserRole).toString()))
                sources.append(*source);
        }
    }
    return sources;
}

QWidget* LocalLibraryView::newFolderButton() const
{
    return m_newFolderButton;
}

bool LocalLibraryView::showsNoFoldersLine() const
{
    // showsFolderSection comes first because it also checks m_cloud, which the second half
    // dereferences.
    return showsFolderSection() && m_cloud->library->folderRows().isEmpty();
}

namespace {

// A list of the sidebar is exactly as tall as its rows.
void fitToRows(QListWidget& list)
{
    // The frame takes space at the top and the bottom. With a frame of 1 and three rows reporting
    // 28, the height is 2 + 84 = 86; a list without rows keeps just its frame. Call this after the
    // rows are in place.
    int height = 2 * list.frameWidth();
    for (int row = 0; row < list.count(); ++row)
        height += list.sizeHintForRow(row);
    list.setFixedHeight(height);
}

} // namespace

// Throws away both lists' rows and builds them again from the current state, then restores the
// highlight from m_selection. The selection itself is not changed here, so clearing the lists does
// not lose it.
void LocalLibraryView::rebuildSidebar()
{
    if (!m_sidebar)
        return;
    // Marks the row and selection signals that clearing and filling cause as the view's own doing.
    // It must be lowered again before the function ends, so an early return added below would
    // leave it raised.
    m_rebuildingSidebar = true;
    m_sidebar->clear();
    m_folderList->clear();
    const auto addSource = [this](const LibrarySource& source, const QString& symbol, const QString& title) {
        // Passing the list as parent appends the item, so the order of the addSource calls is the
        // order of the rows.
        auto* item = new QListWidgetItem(SystemSymbol::icon(symbol), title, m_sidebar);
        item->setData(Qt::UserRole, source.tag());
        item->setSizeHint(QSize(0, 28));
        return item;
    };
    addSource(LibrarySource::local(), QStringLiteral("clock"), QStringLiteral("Recent"));
    if (m_cloud) {
        addSource(LibrarySource::cloud(), QStringLiteral("cloud"), QStringLiteral("Quirewell Cloud"));
        if (showsSharedWithYou()) {
            QListWidgetItem* item = addSource(LibrarySource::sharedWithYou(), QStringLiteral("person.2"),
                                              QStringLiteral("Shared with you"));
            // The library's own label, with its count of new shares, when it has one.
            if (QWidget* label = m_cloud->shared->makeSidebarLabel(nullptr)) {
                // The label is drawn on top of the item, so the item's own text and icon are
                // removed to keep them from showing underneath.
                item->setText(QString());
                item->setIcon(QIcon());
                // The label draws the title; screen readers still hear it.
                item->setData(Qt::AccessibleTextRole, QStringLiteral("Shared with you"));
                // The label was made without a parent; the list takes ownership here and deletes
                // it with the row at the next clear.
                m_sidebar->setItemWidget(item, label);
            }
        }
    }
    const bool folders = showsFolderSection();
    if (folders)
        addFolderSection();
    m_folderHeader->setVisible(folders);
    m_folderList->setVisible(folders);
    m_noFoldersLine->setVisible(showsNoFoldersLine());
    // Heights are measured after the rows have been added and before the layout is activated,
    // which needs the new heights to place the lists.
    fitToRows(*m_sidebar);
    fitToRows(*m_folderList);
    // The column places the lists and the line below them now. Left to the layout request the heights
    // post, the next frame would draw the line where it was while the folders were hidden: over their rows.
    m_folderList->parentWidget()->layout()->activate();
    m_rebuildingSidebar = false;
    syncSidebarSelection();
}

// Matches rows to m_selection by tag in both lists. Choosing a folder therefore clears the
// highlight in the main list, and the reverse, although the two lists know nothing of each other.
// With no selection both are cleared.
void LocalLibraryView::syncSidebarSelection()
{
    // Called from the lists' own change signals too: only the selected row moves, no row is rebuilt.
    const bool rebuilding = std::exchange(m_rebuildingSidebar, true);
    for (QListWidget* list : {m_sidebar, m_folderList}) {
        QListWidgetItem* selected = nullptr;
        for (int index = 0; index < list->count() && m_selection; ++index) {
            QListWidgetItem* item = list->item(index);
            if (item->data(Qt::UserRole).toString() == m_selection->tag())
                selected = item;
        }
        // Nothing is touched when the right row is already selected, which avoids needless change
        // signals from the lists.
        if (selected && !selected->isSelected())
            list->setCurrentItem(selected);
        else if (!selected && !list->selectedItems().isEmpty())
            list->clearSelection();
    }
    // Puts back the earlier value rather than false, so a call made during a rebuild does not
    // lower the flag too soon.
    m_rebuildingSidebar = rebuilding;
}

// Appends to m_folderList, which must have been cleared, and needs m_cloud to be set.
// rebuildSidebar sees to both.
void LocalLibraryView::addFolderSection()
{
    CloudDocumentLibrary& library = *m_cloud->library;
    if (m_newFolderButton)
        m_newFolderButton->setToolTip(library.unlockKey().has_value() ? QStringLiteral("New Folder")
                                                                      : unlockToChangeFolders);

    const auto addLabel = [this](const LibrarySource& source, CloudFolderSidebarLabel* label) {
        auto* item = new QListWidgetItem(m_folderList);
        item->setData(Qt::UserRole, source.tag());
        item->setSizeHint(QSize(0, 28));
        item->setData(Qt::AccessibleTextRole, label->title());
        m_folderList->setItemWidget(item, label);
        return item;
    };
    // Scripts outside a folder have no folder id, so their count is asked for with nullopt.
    addLabel(LibrarySource::unfiled(),
             new CloudFolderSidebarLabel(QStringLiteral("Unfiled"), QStringLiteral("tray"), folderCount(std::nullopt),
                                         false));
    for (const CloudLibraryFolderRow& row : library.folderRows()) {
        const bool readable = row.content.isReadable();
        auto* label = new CloudFolderSidebarLabel(readable ? row.content.name : QStringLiteral("Locked folder"),
                                                  readable ? QStringLiteral("folder") : QStringLiteral("lock"),
                                                  folderCount(row.folder.id), !readable);
        QListWidgetItem* item = addLabel(LibrarySource::folder(row.folder.id), label);
        if (!readable)
            item->setToolTip(QStringLiteral("Unlock your scripts on this computer to see this folder\u2019s name."));
    }
}

// Adds one for each matching comparison, nullopt matching entries without a folder. With documents
// in A, A and none, plus one shared entry in A, folder A counts 3 and nullopt counts 1. Shared
// entries are left out while sharing is disabled.
int LocalLibraryView::folderCount(const std::optional<QString>& folderId) const
{
    int count = 0;
    for (const CloudLibraryDocument& document : m_cloud->library->documents())
        count += document.folderId == folderId;
    if (m_cloud->library->sharedEnabled()) {
        for (const SharedWithYouSource::Entry& entry : m_cloud->shared->entries())
            count += entry.folderId == folderId;
    }
    return count;
}

void LocalLibraryView::select(const std::optional<LibrarySource>& source)
{
    // Choosing the current source again does nothing: no refresh and no signal. This also ends the
    // round trip when a list reports a row that was highlighted from here.
    if (source == m_selection)
        return;
    m_selection = source;
    // New scripts go into the folder the writer is looking at.
    m_library.setCloudFolderForNewScripts(
        source && source->kind == LibrarySource::Kind::folder ? std::optional(source->folderId) : std::nullopt);
    if (source && source->isCloud() && m_cloud)
        m_cloud->library->refreshIfConnected();
    syncSidebarSelection();
    showDetail();
    // Emitted last, so listeners find the new selection, its row and its pane already in place.
    Q_EMIT selectionChanged();
}

void LocalLibraryView::showDetail()
{
    // Without a cloud or a selection the local pane is shown, whatever source is selected. Past
    // this point m_cloudPane and m_sharedPane exist, because setCloud creates them.
    if (!m_cloud || !m_selection || m_selection->kind == LibrarySource::Kind::local) {
        m_details->setCurrentWidget(m_localPane);
        return;
    }
    switch (m_selection->kind) {
    case LibrarySource::Kind::cloud:
        m_cloudPane->setFilter(CloudLibraryFilter::all());
        break;
    case LibrarySource::Kind::unfiled:
        m_cloudPane->setFilter(CloudLibraryFilter::unfiled());
        break;
    case LibrarySource::Kind::folder:
        m_cloudPane->setFilter(CloudLibraryFilter::folder(m_selection->folderId));
        break;
    case LibrarySource::Kind::sharedWithYou:
        // The shared list has its own pane and takes no filter, so it returns before the switch to
        // the cloud pane at the end.
        m_details->setCurrentWidget(m_sharedPane);
        return;
    case LibrarySource::Kind::local:
        break;
    }
    m_details->setCurrentWidget(m_cloudPane);
}

void LocalLibraryView::folderRowsChanged()
{
    // While the folder section is hidden, a missing row does not prove that the folder is gone, so
    // the selection is kept until a loaded listing can tell.
    if (!m_selection || m_selection->kind != LibrarySource::Kind::folder || !showsFolderSection())
        return;
    // The selected folder is no longer in the listing, so the view falls back to all cloud scripts
    // instead of filtering by an id that has no row.
    if (!m_cloud->library->folderRow(m_selection->folderId))
        select(LibrarySource::cloud());
}

// ---- Keys, encryption and the coordinator

void LocalLibraryView::handOverKey()
{
    NativeEncryptionController* encryption = m_cloud->encryption;
    if (!encryption) {
        // With no encryption controller the library is explicitly given no key and no user, rather
        // than being left with whatever it had.
        m_cloud->library->useAccountKey(nullptr, std::nullopt);
        return;
    }
    const auto& identity = encryption->identityInUse();
    // The key goes with the id of the user it belongs to; without an identity in use the id is
    // nullopt.
    m_cloud->library->useAccountKey(encryption->accountKey(),
                                    identity ? std::optional(identity->userId) : std::nullopt);
}

// Starts the refresh and returns; the result arrives through the controller's statusChanged
// signal. m_cloud must be set, but its encryption may be null.
void LocalLibraryView::refreshEncryption()
{
    runRefreshEncryption(m_cloud->encryption);
}

void LocalLibraryView::setLibraryShowsShared(bool shows)
{
    // The coordinator hears about changes alone, not repeated values. Its callback is optional,
    // and the value is remembered here even without one.
    if (m_libraryShowsShared == shows)
        return;
    m_libraryShowsShared = shows;
    if (m_cloud->coordination.setLibraryShowsShared)
        m_cloud->coordination.setLibraryShowsShared(shows);
}

void LocalLibraryView::presentUnlock()
{
    if (m_cloud && m_cloud->encryption)
        m_cloud->encryption->presentUnlock();
}

// ---- Folders

bool LocalLibraryView::isChangeable(const CloudLibraryFolderRow& row) const
{
    // Both halves are needed: with a key present, a folder whose content still can't be read stays
    // unchangeable, and so does a readable one once the key is gone.
    return m_cloud->library->unlockKey().has_value() && row.content.isReadable();
}

// Whether the actions are enabled is settled when the menu is built, so a menu kept across an
// unlock would show the old state. Build a new one each time it is shown.
QMenu* LocalLibraryView::folderMenu(const CloudLibraryFolderRow& row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool changeable = isChangeable(row);
    const QString id = row.folder.id;
    // The actions run after this function has returned, when the listing may have replaced its
    // rows, so they hold copies rather than the caller's reference.
    const CloudLibraryFolderRow kept = row;
    QAction* create = menu->addAction(QStringLiteral("New Screenplay in Folder"), this, [this, id] {
        CloudLibraryActions::newScript(
            id, {*m_cloud->library, m_cloud->encryption, m_cloud->coordination, &m_library.notifications()});
    });
    create->setEnabled(changeable);
    menu->addSeparator();
    QAction* rename = menu->addAction(QStringLiteral("Rename…"), this, [this, kept] {
        if (kept.content.isReadable())
            renameFolder(kept.folder.id, kept.content.name);
    });
    rename->setEnabled(changeable);
    QAction* remove = menu->addAction(QStringLiteral("Delete…"), this, [this, kept] { confirmDelete(kept); });
    remove->setEnabled(changeable);
    if (!changeable) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Unlock to Change Folders…"), this, &LocalLibraryView::presentUnlock);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("New Folder…"), this, &LocalLibraryView::newFolder);
    return menu;
}

void LocalLibraryView::newFolder()
{
    if (!m_cloud)
        return;
    // Each state leads to the step the writer needs next: unlocking, signing in, or typing the
    // folder's name. After the first two the request is not resumed; New Folder has to be chosen
    // again.
    switch (m_cloud->coordination.availability().kind) {
    case NativeAutoSaveAvailability::Kind::Unavailable:
        presentUnlock();
        return;
    case NativeAutoSaveAvailability::Kind::Hidden:
        setShowsAccessSetup(true);
        return;
    case NativeAutoSaveAvailability::Kind::Available:
        showFolderSheet(true, {}, {});
        return;
    }
}

void LocalLibraryView::renameFolder(const QString& id, const QString& name)
{
    showFolderSheet(false, id, name);
}

void LocalLibraryView::showFolderSheet(bool creates, const QString& id, const QString& name)
{
    // The same request leaves the sheet up as it is; another replaces it.
    if (m_folderSheet) {
        // A second request to create, or to rename the same folder, keeps the open sheet and what
        // has been typed in it. Asking to rename folder B while A's sheet is up closes A's and
        // opens a new one.
        const bool same = creates ? m_folderSheet->mode() == CloudFolderNameSheet::Mode::create
                                  : m_folderSheet->property("folderId").toString() == id;
        if (same)
            return;
        closeFolderSheet();
    }
    // Creating a folder waits for the service, and the library or this view may be gone when it
    // answers, so both are held through pointers that become null.
    QPointer<CloudDocumentLibrary> library(m_cloud->library);
    QPointer<LocalLibraryView> self(this);
    CloudFolderNameSheet::Submit submit;
    if (creates) {
        submit = [library, self](QString typed) -> QCoro::Task<CloudFolderChange> {
            if (!library)
                co_return CloudFolderChange::signedOut();
            const CloudFolderChange change = co_await library->createFolder(std::move(typed));
            // For a created folder, change.text holds the new id. Selecting it shows the folder
            // and makes it the target for new scripts.
            if (change.kind == CloudFolderChange::Kind::created && self)
                self->select(LibrarySource::folder(change.text));
            co_return change;
        };
    } else {
        submit = [library, id](QString typed) -> QCoro::Task<CloudFolderChange> {
            if (!library)
                co_return CloudFolderChange::signedOut();
            co_return co_await library->renameFolder(id, std::move(typed));
        };
    }
    auto* sheet = new CloudFolderNameSheet(
        creates ? CloudFolderNameSheet::Mode::create : CloudFolderNameSheet::Mode::rename, name, std::move(submit),
        [this] { closeFolderSheet(); }, window());
    // Remembered on the sheet for the comparison above, which tells a repeated rename from one for
    // another folder.
    sheet->setProperty("folderId", id);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowFlag(Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    m_folderSheet = sheet;
    sheet->open();
}

void LocalLibraryView::closeFolderSheet()
{
    if (QPointer<CloudFolderNameSheet> sheet = m_folderSheet) {
        // Cleared before hiding, so code that runs as the sheet hides already sees no open sheet.
        m_folderSheet = nullptr;
        sheet->hide();
        // Hiding is not closing, so WA_DeleteOnClose does not apply and the sheet has to be
        // deleted here. Deletion is deferred because this can be called from the sheet's own
        // callback.
        sheet->deleteLater();
    }
}

// A folder whose name can't be read is not offered for deletion, since the question names the
// folder.
void LocalLibraryView::confirmDelete(const CloudLibraryFolderRow& row)
{
    if (!row.content.isReadable() || !m_cloud)
        return;
    // A sheet on the window when it is the active one, else an application-modal alert.
    QWidget* key = QApplication::activeWindow();
    QMessageBox* alert = CloudFolderConfirmation::deleting(row.content.name, key ? key : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(key ? Qt::WindowModal : Qt::ApplicationModal);
    m_deleteConfirmation = alert;
    QPointer<CloudDocumentLibrary> library(m_cloud->library);
    QPointer<LocalLibraryView> self(this);
    const QString id = row.folder.id;
    connect(alert, &QDialog::finished, this, [this, alert, library, self, id] {
        if (!CloudFolderConfirmation::confirmed(*alert)) {
            // Cancelling emits the signal too, so a listener learns that the request has ended
            // even though nothing was deleted.
            Q_EMIT folderDeleteFinished();
            return;
        }
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine. They stay valid after this handler returns and the alert is deleted.
        [](QPointer<CloudDocumentLibrary> library, QPointer<LocalLibraryView> self, QString id) -> QCoro::Task<void> {
            if (!library)
                co_return;
            const CloudFolderChange change = co_await library->deleteFolder(id);
            const std::optional<QString> message = change.message();
            // An outcome without a message is passed over in silence, even when it isn't done.
            if (change.kind != CloudFolderChange::Kind::done && message) {
                // Made without a parent, because the view may have gone while the deletion ran;
                // the message is still shown then.
                auto* failure =
                    new QMessageBox(QMessageBox::Warning, QString(),
                                    QStringLiteral("The folder couldn\u2019t be deleted."), QMessageBox::Ok);
                failure->setInformativeText(*message);
                failure->setAttribute(Qt::WA_DeleteOnClose);
                failure->setWindowModality(Qt::ApplicationModal);
                if (self)
                    self->m_deleteFailure = failure;
                failure->open();
            }
            if (self)
                Q_EMIT self->folderDeleteFinished();
        }(library, self, id);
    });
    alert->open();
}

CloudFolderNameSheet* LocalLibraryView::folderSheet() const
{
    return m_folderSheet;
}

QMessageBox* LocalLibraryView::deleteConfirmation() const
{
    return m_deleteConfirmation;
}

QMessageBox* LocalLibraryView::deleteFailure() const
{
    return m_deleteFailure;
}

// ---- Sign-in sheet

void LocalLibraryView::setShowsAccessSetup(bool shows)
{
    // The signal goes out on a real change alone, so asking for the sheet while it is up does not
    // present it twice.
    if (m_showsAccessSetup == shows)
        return;
    m_showsAccessSetup = shows;
    Q_EMIT accessSetupChanged(shows);
}

void LocalLibraryView::accessSetupCompleted()
{
    // The sign-in sheet is taken down before the autosave setup is raised, so the two are not up
    // together. Someone who has already completed the autosave onboarding sees no second sheet.
    setShowsAccessSetup(false);
    setShowsAutosaveSetup(!m_autosavePreferences.onboardingCompleted());
}
