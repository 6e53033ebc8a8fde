#include "app/QuirewellSharedLibrary.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellAnalytics.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/library/CloudDocumentLibrary.h"
#include "service/NativeAccessController.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryActions.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library/NativeSharedOpener.h"
#include "shared_library_views/NativeSharedNoticeLines.h"
#include "shared_library_views/NativeSharedOpenMessage.h"
#include "shared_library_views/NativeSharedWithYouSidebarLabel.h"
#include "shared_library_views/NativeSharedWithYouView.h"

#include <QPointer>

namespace {

SharedWithYouSource::Entry listed(const NativeSharedLibraryEntry& entry)
{
    return {entry.id, entry.updatedAt, entry.folderId, entry.trashed};
}

std::optional<NativeSharedLibraryEntry> find(const NativeSharedLibrary& library, const QString& id)
{
    for (const QList<NativeSharedLibraryEntry>* list : {&library.entries(), &library.trashed()}) {
        for (const NativeSharedLibraryEntry& entry : *list) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> restoring(QPointer<NativeSharedLibrary> library, QString documentId)
{
    if (!library)
        co_return;
    auto asking = library->restore(std::move(documentId));
    co_await asking;
}

} // namespace

QuirewellSharedLibrary::QuirewellSharedLibrary(Parts parts)
    : m_cloud(parts.cloud)
    , m_account(parts.account)
    , m_library(NativeSharedLibrary::inApp(&parts.encryption.controller(), parts.analytics, &parts.cloud.coordinator(),
                                           {parts.identities, parts.holdLog, parts.wrapRuns, parts.supportLog,
                                            parts.keyDirectories, parts.cloud.sharedEngines(), parts.notifications,
                                            parts.credentials}))
    , m_opener(NativeSharedOpener::of(&parts.cloud.coordinator(), parts.shareSheets, &parts.encryption.controller()))
{
    const QPointer<NativeCloudSyncCoordinator> coordinator(&parts.cloud.coordinator());
    m_library->setOnStatus([this, coordinator](const NativeCollaborationStatus& status) {
        if (coordinator)
            coordinator->collaborationHeard(status);
        showSource();
    });
    // A pass publishes several changes in one turn; the library window redraws once for them.
    m_changed.setSingleShot(true);
    m_changed.setInterval(0);
    connect(&m_changed, &QTimer::timeout, this, &SharedWithYouSource::changed);
    connect(m_library.get(), &NativeSharedLibrary::changed, &m_changed, qOverload<>(&QTimer::start));
    // The scripts this computer holds show while the service cannot list them.
    connect(m_library.get(), &NativeSharedLibrary::changed, this, &QuirewellSharedLibrary::showSource);
    // The library window may ask for the list while the launch restore still runs; that pass finds nobody
    // signed in, and the cloud listing that resumes the library may have ended before the restore did.
    connect(&m_account.controller(), &NativeAccessController::stateChanged, this,
            &QuirewellSharedLibrary::followAccount);
    followAccount();
}

void QuirewellSharedLibrary::followAccount()
{
    // The same reading as the library's own signed-in user.
    const NativeAccessController& access = m_account.controller();
    std::optional<QString> user;
    if (access.state().kind == NativeAccessState::Kind::account && access.signedInAccount())
        user = access.signedInAccount()->userId;
    const bool arrived = user && user != m_user;
    m_user = user;
    // A stopped library (signed out) waits for the cloud listing to resume it: signed in again while the
    // library window is closed, nothing else lists the cloud, so the sign-in does.
    if (!arrived || !m_shown)
        return;
    CloudDocumentLibrary* cloud = m_cloud.madeCloudLibrary();
    if (m_library->isStopped() && cloud)
        cloud->refresh();
    else
        m_library->refresh();
}

void QuirewellSharedLibrary::showSource()
{
    if (CloudDocumentLibrary* cloud = m_cloud.madeCloudLibrary())
        cloud->setSharedEnabled(enabled());
}

bool QuirewellSharedLibrary::enabled() const
{
    return m_library->enabled() || m_library->listsHeld();
}

QList<SharedWithYouSource::Entry> QuirewellSharedLibrary::entries() const
{
    QList<Entry> made;
    for (const NativeSharedLibraryEntry& entry : m_library->entries())
        made.append(listed(entry));
    return made;
}

QList<SharedWithYouSource::Entry> QuirewellSharedLibrary::trashed() const
{
    QList<Entry> made;
    for (const NativeSharedLibraryEntry& entry : m_library->trashed())
        made.append(listed(entry));
    return made;
}

std::optional<QString> QuirewellSharedLibrary::openingId() const
{
    return m_library->openingId();
}

void QuirewellSharedLibrary::setShowing(bool showing)
{
    // Once the list has been on screen the library's key-wrap runs go on while the library window is
    // closed: members invited meanwhile still get the script's key from this computer.
    if (showing) {
        m_shown = true;
        m_library->setShowing(true);
    }
}

void QuirewellSharedLibrary::open(const Entry& entry)
{
    if (const std::optional<NativeSharedLibraryEntry> found = find(*m_library, entry.id))
        NativeSharedLibraryActions::open(*found, *m_library, m_opener);
}

void QuirewellSharedLibrary::restore(const QString& documentId)
{
    restoring(QPointer(m_library.get()), documentId);
}

std::optional<SharedWithYouSource::Row>
QuirewellSharedLibrary::entryRow(const Entry& entry, const std::optional<QString>& folderLabel) const
{
    const std::optional<NativeSharedLibraryEntry> found = find(*m_library, entry.id);
    if (!found)
        return std::nullopt;
    // The shared library's own look of the row, handed to the cloud list in its terms.
    const NativeSharedLibraryModel::RowLook look = NativeSharedLibraryModel::rowLook(*found, folderLabel);
    Row row{look.symbol, look.title, look.muted, look.unread, {}, look.changedAt};
    for (const NativeSharedLibraryModel::RowLook::Detail& detail : look.details)
        row.details.append({detail.symbol, detail.text});
    row.locked = found->state == NativeOpenedShared::Kind::locked;
    return row;
}

QWidget* QuirewellSharedLibrary::makePane(QWidget* parent)
{
    return new NativeSharedWithYouView(*m_library, true, m_opener, nullptr, parent);
}

QWidget* QuirewellSharedLibrary::makeSidebarLabel(QWidget* parent)
{
    return new NativeSharedWithYouSidebarLabel(*m_library, parent);
}

QWidget* QuirewellSharedLibrary::makeNoticeLines(QWidget* parent)
{
    return new NativeSharedNoticeLines(*m_library, m_opener, parent);
}

QWidget* QuirewellSharedLibrary::makeOpenMessage(QWidget* parent)
{
    return new NativeSharedOpenMessage(*m_library, parent);
}

bool QuirewellSharedLibrary::hasLibrary() const
{
    return m_cloud.madeCloudLibrary() != nullptr;
}

std::optional<NativeSharedLibraryRow> QuirewellSharedLibrary::row(const QString& documentId) const
{
    return m_library->row(documentId);
}

QCoro::Task<void> QuirewellSharedLibrary::refreshNow()
{
    const QPointer<NativeSharedLibrary> library(m_library.get());
    if (!library)
        co_return;
    auto refreshing = library->refreshNow();
    co_await refreshing;
}

QuirewellSharedLibrary::~QuirewellSharedLibrary() = default;
