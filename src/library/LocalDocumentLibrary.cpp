/*
 * Keeps the list of local scripts up to date and carries out creating and opening them. Slow work
 * runs in coroutines that hand a job to another thread and resume to publish the result or show an
 * error. Creating and opening both end by recording the path and calling refresh(), which gathers
 * the recent paths and starts a scan. Each coroutine holds a QPointer to the library and stops
 * after its await if the library is gone.
 */
#include "library/LocalDocumentLibrary.h"

#include "layout/ScreenplayMeasure.h"
#include "library/LibraryLog.h"
#include "library/LibraryNotifications.h"
#include "library/LocalDocumentOpening.h"
#include "library/LocalLibraryDesktop.h"
#include "library/LocalLibrarySystemDesktop.h"
#include "library/LocalRecentDocumentStore.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/Async.h"
#include "platform/FileDialogFolder.h"
#include "platform/Defaults.h"

#include <QPointer>

// The defaults, opening, desktop and notifications passed in are borrowed, so they must outlive
// the library.
LocalDocumentLibrary::LocalDocumentLibrary(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults ? *services.defaults : Defaults::standard())
    , m_opening(services.opening)
    , m_desktop(services.desktop)
    , m_notifications(services.notifications)
    , m_documentsFolder(services.documentsFolder)
    , m_runScan(std::move(services.runScan))
    , m_createCloudScript(std::move(services.createCloudScript))
{
    // The accessors dereference m_desktop and m_notifications unchecked, so a missing one is
    // replaced by an owned one here and neither is null afterwards.
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<LocalLibrarySystemDesktop>();
        m_desktop = m_ownDesktop.get();
    }
    if (!m_notifications) {
        m_ownNotifications = std::make_unique<LibraryNotifications>();
        m_notifications = m_ownNotifications.get();
    }
    if (!m_runScan)
        m_runScan = [](ScanJob job) { return runInBackground(std::move(job)); };
    // Comes last because the scan needs m_runScan and the other services in place.
    refresh();
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
LocalDocumentLibrary::~LocalDocumentLibrary() = default;

void LocalDocumentLibrary::refresh()
{
    // If refresh 4 starts while 3 is still scanning, the counter stands at 4, so result 3 is
    // dropped whichever finishes first.
    const quint64 generation = ++m_refreshGeneration;
    QStringList recent = LocalRecentDocumentStore::paths(m_defaults);
    if (m_opening)
        recent += m_opening->recentDocumentPaths();
    // The library's own recent paths come before the controller's, and this order decides which
    // comes first in the merged list.
    runRefresh(generation, uniquedPaths(recent));
}

QCoro::Task<void> LocalDocumentLibrary::runRefresh(quint64 generation, QStringList recentPaths)
{
    QPointer<LocalDocumentLibrary> self(this);
    // Built as named values before awaiting: GCC 12 mishandles temporaries inside a co_await operand.
    ScanJob job = [documentsFolder = m_documentsFolder, recentPaths] {
        ScanResult scanned;
        if (auto folder = ensureLibraryDirectory(documentsFolder))
            scanned.folder = *folder;
        else
            qCInfo(lcLibrary) << "no screenplay folder:" << folder.error().path << folder.error().reason;
        // Without a folder the scan still runs, so recently opened scripts are listed even then.
        scanned.items = scan(scanned.folder, recentPaths);
        return scanned;
    };
    QCoro::Task<ScanResult> scanning = m_runScan(std::move(job));
    ScanResult result = co_await std::move(scanning);
    // A newer refresh started meanwhile publishes its own result; this one is not wanted any more.
    if (!self || generation != m_refreshGeneration)
        co_return;
    // A scan that found no folder clears the earlier path, while the folder given to the file
    // dialogs stays as it was.
    m_libraryPath = std::move(result.folder);
    if (m_libraryPath)
        FileDialogFolder::setScreenplayFolder(*m_libraryPath);
    m_documents = std::move(result.items);
    // Emitted after both members are set, so that a listener reads the new folder and the new
    // items together.
    Q_EMIT documentsChanged();
}

void LocalDocumentLibrary::createDocument(const QString& title, const std::optional<QString>& cloudFolderId)
{
    // A script the cloud took has its window open already: nothing is made here, nothing rescanned.
    if (m_createCloudScript && m_createCloudScript(title, cloudFolderId))
        return;
    // The cloud folder id is not passed on: a local script always goes into the screenplay folder.
    runCreate(title);
}

QCoro::Task<void> LocalDocumentLibrary::runCreate(QString title)
{
    struct Created {
        QString path;
        QuirewellDocumentModel model;
    };
    QPointer<LocalDocumentLibrary> self(this);
    // Captures copies and not the library, since it runs on another thread and the library may be
    // destroyed meanwhile.
    auto create = [documentsFolder = m_documentsFolder, title]() -> std::expected<Created, LocalLibraryError> {
        auto folder = ensureLibraryDirectory(documentsFolder);
        if (!folder)
            return std::unexpected(folder.error());
        // The script keeps its title as typed; only the file name is cleaned.
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
        auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats);
        // The path here only tells the writer which file was meant; nothing has been written yet.
        if (!bytes)
            return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::write, uniqueDocumentPath(title, *folder),
                                                     bytes.error().message()});
        auto path = writeNewScript(title, *folder, *bytes);
        if (!path)
            return std::unexpected(path.error());
        return Created{*path, std::move(model)};
    };
    auto creating = runInBackground(std::move(create));
    auto created = co_await std::move(creating);
    // The file may already be on disk at this point; only the opening, recording and rescan are
    // skipped.
    if (!self)
        co_return;
    if (!created) {
        m_desktop->showError(created.error());
        co_return;
    }
    // Without a document controller the new script is still recorded and listed, but no window
    // opens.
    if (m_opening) {
        m_opening->showCreated(created->path, created->model);
        m_opening->noteRecentDocument(created->path);
    }
    // Must come before refresh(), which reads the recent list from these defaults.
    LocalRecentDocumentStore::record(created->path, m_defaults);
    refresh();
}

void LocalDocumentLibrary::open(const QString& path)
{
    runOpen(path);
}

QCoro::Task<void> LocalDocumentLibrary::runOpen(QString path)
{
    if (!m_opening) {
        qCWarning(lcLibrary) << "no document controller to open" << path;
        co_return;
    }
    QPointer<LocalDocumentLibrary> self(this);
    auto opening = m_opening->open(path);
    const std::expected<void, LocalLibraryError> opened = co_await std::move(opening);
    if (!self)
        co_return;
    // A script that failed to open is not recorded, so the recent list gains no entry from it.
    if (!opened) {
        m_desktop->showError(opened.error());
        co_return;
    }
    m_opening->noteRecentDocument(path);
    LocalRecentDocumentStore::record(path, m_defaults);
    refresh();
}

void LocalDocumentLibrary::chooseAndOpenDocument()
{
    if (const std::optional<QString> path = m_desktop->chooseScriptFile())
        open(*path);
}

void LocalDocumentLibrary::showLibraryFolder()
{
    if (m_libraryPath)
        m_desktop->openFolder(*m_libraryPath);
}
