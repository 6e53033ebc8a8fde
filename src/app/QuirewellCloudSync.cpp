/*
 * Makes the cloud sync coordinator and the cloud library on first use, wires them to the account,
 * the encryption and the open scripts, and shows their questions on the script windows. The
 * coordinator comes first: the shared sessions' registry is made with it, and the library takes
 * its credentials, folder and way of opening scripts from it. Callbacks handed to either look up
 * the library, key or account when they run, so parts may be made, unlocked or gone in the
 * meantime. Starting connects the sign-in, key and focus signals that drive the coordinator.
 * Before a sign-out, the private cloud scripts are sealed and then closed, in two passes.
 */
#include "app/QuirewellCloudSync.h"

#include "app/QuirewellAnalytics.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellCloudReconnect.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "app/QuirewellSharedSessions.h"
#include "app/QuirewellSharing.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "cloud/coordinator/NativeNetworkInformationSource.h"
#include "cloud/library/CloudLibraryKeptTitle.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/service/NativeWebSocketSignalSource.h"
#include "document/NativeCloudSyncPreferences.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "library/LocalDocumentLibrary.h"
#include "listen/ListenWindowTools.h"
#include "platform/NativeSystemClock.h"
#include "platform/WindowPlacement.h"
#include "recovery/ScreenplayStores.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeCloudDocumentLineage.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_window/NativeSharedSignOutRun.h"
#include <QCoro/QCoroFuture>

#include <QApplication>
#include <QPromise>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace {

// The script's first top-level window, which the message boxes and file dialogs take as their
// parent. Null when there is no script, or none of its main windows is a widget that is a window
// of its own; callers then show the dialog without a parent.
QWidget* windowOf(ScreenplayDocument* document)
{
    if (!document)
        return nullptr;
    for (QObject* window : document->windows().main()) {
        if (auto* widget = qobject_cast<QWidget*>(window); widget && widget->isWindow())
            return widget;
    }
    return nullptr;
}

// What the shared sessions call with the first page of a script still opening: its window, from the
// coordinator.
NativeSharedSession::FirstPageReader firstPageReader(QPointer<QuirewellCloudSync> cloud)
{
    // The reader is handed to the shared sessions' registry and may be called after the cloud sync
    // has gone, hence the guarded pointer. Only each line's element is passed on, in the order the
    // session gave them.
    return [cloud](NativeSharedSession& session, const QList<NativeVisibleElement>& lines) {
        if (!cloud)
            return;
        ScreenplayElementList shown;
        for (const NativeVisibleElement& line : lines)
            shown.append(line.element);
        cloud->coordinator().showSharedFirstPage(session.shared_from_this(), shown);
    };
}

} // namespace

// Only keeps the parts; nothing is connected and no service is called until coordinator() is first
// asked for.
QuirewellCloudSync::QuirewellCloudSync(Parts parts)
    : m_parts(parts)
{}

QuirewellCloudSync::~QuirewellCloudSync() = default;

// Makes the coordinator on the first call and returns the same one afterwards. The clock, the
// network source and the shared engines have to exist before it, since they are handed over inside
// its dependencies; the signals are connected once it exists.
NativeCloudSyncCoordinator& QuirewellCloudSync::coordinator()
{
    // The early return also keeps the connections below from being made twice, which would run
    // each refresh and availability change twice.
    if (m_coordinator)
        return *m_coordinator;

    // A clock given in the parts replaces the system's. It is kept as a member because the live
    // source below is handed a reference to it, while the coordinator and the shared sessions get
    // the same clock.
    m_clock = m_parts.clock ? m_parts.clock : std::make_shared<NativeSystemClock>();
    m_network = std::make_shared<NativeNetworkInformationSource>();
    NativeEncryptionController* encryption = &m_parts.encryption->controller();
    NativeAccessController* access = &m_parts.account->controller();
    // The callbacks below live as long as whoever holds them, so they hold guarded pointers and
    // answer as locked or signed out once a controller has gone.
    const QPointer<NativeEncryptionController> encryptionHeld(encryption);
    const QPointer<NativeAccessController> accessHeld(access);

    NativeCloudSyncCoordinator::Dependencies deps;
    deps.api =
        std::make_shared<NativeCloudSyncCalls>(NativeCloudAPIClient({m_parts.supportLog, m_parts.notifications}));
    deps.credentials = m_parts.credentials;
    deps.root = ScreenplayStores::defaultDirectory();
    deps.versions = m_parts.versions;
    // The key is asked of the controller at every use and not stored here, so a lock or a sign-out
    // takes effect at the next call. Any status but unlocked gives no key.
    deps.key = [encryptionHeld]() -> std::optional<CloudLibraryDecryption::Key> {
        if (!encryptionHeld || !encryptionHeld->status().is(NativeEncryptionController::Status::Kind::unlocked))
            return std::nullopt;
        return encryptionHeld->unlockKey();
    };
    // The controller's status says why there is no key: an update asked for, an ended session, or locked.
    deps.whyNoKey = [encryptionHeld] {
        using Kind = NativeEncryptionController::Status::Kind;
        using NoKey = NativeCloudSyncCoordinator::Dependencies::NoKey;
        // A controller that has gone, or a status with no case of its own here, falls through to
        // locked.
        if (encryptionHeld && encryptionHeld->status().is(Kind::updateRequired))
            return NoKey::updateRequired;
        if (encryptionHeld && encryptionHeld->status().is(Kind::inactive))
            return NoKey::sessionEnded;
        return NoKey::locked;
    };
    deps.signedIn = [accessHeld] { return accessHeld && accessHeld->state().kind == NativeAccessState::Kind::account; };
    // The task looks at the guarded pointer when it starts; with no controller it ends at once
    // with no wraps.
    deps.recoveryWraps = [encryptionHeld]() -> QCoro::Task<std::optional<NativeCloudCopyKeys>> {
        if (!encryptionHeld)
            co_return std::nullopt;
        co_return co_await encryptionHeld->recoveryWrapsForCopies();
    };
    deps.preferences = m_parts.preferences;
    // The assembly's analytics outlive its cloud sync, and so the coordinator.
    deps.analytics = m_parts.analytics.lock().get();
    deps.notifications = m_parts.notifications;
    deps.liveSource = std::make_shared<NativeWebSocketSignalSource>(NativeCloudAPIClient::defaultBaseURL(), *m_clock);
    deps.documents = &m_parts.documents.controller();
    // The coordinator asks its questions through this object: present, chooseSaveLocation and the
    // other presenter methods at the end are its side of the windows.
    deps.presenter = this;
    deps.clock = m_clock;
    deps.network = m_network;
    deps.newFilePath = [](const QString& title, const std::optional<QString>& directory) -> std::optional<QString> {
        const auto path = LocalDocumentLibrary::newFilePath(title, directory);
        return path ? std::optional(*path) : std::nullopt;
    };
    // This assembly's shared sessions, opened over this coordinator's parts.
    m_sharedEngines = QuirewellSharedSessions::registry(access, encryption, m_clock,
                                                        {.analytics = m_parts.analytics,
                                                         .identities = m_parts.identities,
                                                         .unrecordedInvites = m_parts.unrecordedInvites,
                                                         .holdLog = m_parts.holdLog,
                                                         .wrapRuns = m_parts.wrapRuns,
                                                         .supportLog = m_parts.supportLog,
                                                         .notifications = m_parts.notifications,
                                                         .keyDirectories = m_parts.keyDirectories,
                                                         .credentials = m_parts.credentials,
                                                         .windowHooks = m_parts.sharedWindowHooks,
                                                         .firstPage = firstPageReader(this)});
    // The registry is shared between the coordinator and this object, so that sharedEngines() and
    // leaveSharedSessions() reach the very sessions the coordinator opens.
    deps.sharedEngines = m_sharedEngines;
    // The live library event reloads the listing at once (not the 60 s-fresh load).
    deps.refreshCloudLibrary = [this] {
        // The library is made after the coordinator, if at all, so it is looked up at each event.
        // Until cloudLibrary() has been called there is no listing to reload and the event is
        // dropped.
        if (m_library)
            m_library->refresh();
    };
    // The dependencies are moved from here on; what follows works on the coordinator itself.
    m_coordinator = std::make_unique<NativeCloudSyncCoordinator>(std::move(deps));

    NativeCloudSyncCoordinator* made = m_coordinator.get();
    // The first share, the follow and the take-in of stranded saves run over the application's sharing parts.
    NativeCoordinatorSharing::install(
        *made,
        QuirewellSharing::services(
            access, encryption, m_sharedEngines,
            {m_parts.identities, m_parts.shareSheets, m_parts.supportLog, m_parts.notifications, m_parts.credentials}));
    // The document controller is the receiver, so this connection ends with it; the next
    // controller gets its own below.
    ScreenplayDocumentController* documents = &m_parts.documents.controller();
    connect(made, &NativeCloudSyncCoordinator::localLibraryNeedsRefresh, documents,
            &ScreenplayDocumentController::localLibraryNeedsRefresh);
    // The coordinator outlives a controller the application lets go: it follows the next one.
    connect(&m_parts.documents, &QuirewellDocuments::controllerMade, made, [made](ScreenplayDocumentController* next) {
        // The coordinator is pointed at the new controller before that controller starts to
        // receive its refreshes. Without this it would go on with the one that was let go.
        made->setDocuments(next);
        connect(made, &NativeCloudSyncCoordinator::localLibraryNeedsRefresh, next,
                &ScreenplayDocumentController::localLibraryNeedsRefresh);
    });
    // The set of cloud scripts changed here (a conflicted copy, a move): the listing reloads.
    connect(made, &NativeCloudSyncCoordinator::cloudLibraryNeedsRefresh, this, [this] {
        if (m_library)
            m_library->refresh();
    });
    // AutoSave's availability follows the sign-in, the token and the key.
    connect(access, &NativeAccessController::stateChanged, made, &NativeAutoSaveCoordinating::availabilityChanged);
    connect(encryption, &NativeEncryptionController::statusChanged, made,
            &NativeAutoSaveCoordinating::availabilityChanged);
    return *m_coordinator;
}

const std::shared_ptr<NativeSharedEngines>& QuirewellCloudSync::sharedEngines()
{
    // Called for its effect: making the coordinator is what fills m_sharedEngines. Returning the
    // member alone would give null before the first use of the cloud.
    coordinator();
    return m_sharedEngines;
}

void QuirewellCloudSync::leaveSharedSessions()
{
    // Does not make the coordinator: with no registry there are no sessions to leave.
    if (m_sharedEngines)
        m_sharedEngines->leaveApplication();
}

// The services that rest on the coordinator alone. cloudLibrary() adds those that need the shared
// library, the sign-out or Listen before it makes the library.
CloudDocumentLibraryServices QuirewellCloudSync::cloudLibraryServices()
{
    NativeCloudSyncCoordinator& cloud = coordinator();
    const QPointer<NativeCloudSyncCoordinator> held(&cloud);
    CloudDocumentLibraryServices services;
    services.libraryAPI =
        std::make_shared<NativeCloudLibraryCalls>(NativeCloudAPIClient({m_parts.supportLog, m_parts.notifications}));
    services.credentials = cloud.dependencies().credentials;
    // The document's identifier is taken by value because the task can outlive its caller. With
    // the coordinator gone, opening fails with the same error as a locked library.
    services.openScript = [held](QString documentId) -> QCoro::Task<CloudDocumentLibraryServices::OpenResult> {
        if (!held)
            co_return std::unexpected(NativeAnyError(NativeCloudScriptSyncError::locked()));
        co_return co_await held->open(std::move(documentId));
    };
    // The folder is copied into the callback, so reading a kept title does not need the
    // coordinator to be alive.
    services.keptTitle = [root = cloud.dependencies().root](const QString& documentId,
                                                            const CloudLibraryDecryption::Key& key) {
        return CloudLibraryKeptTitle::of(root, documentId, key);
    };
    // A new folder is offered on the terms AutoSave has for a script still on this computer; with
    // the coordinator gone it is hidden.
    services.newFolderAvailability = [held] {
        return held ? held->autoSaveAvailability(NativeScriptStorage::ThisComputer)
                    : NativeAutoSaveAvailability::hidden();
    };
    return services;
}

CloudDocumentLibrary& QuirewellCloudSync::cloudLibrary()
{
    if (!m_library) {
        // The services are completed before the library is made, since they are moved into it and
        // this method does not touch them again.
        CloudDocumentLibraryServices services = cloudLibraryServices();
        services.lineage = m_parts.lineage;
        // The shared-with-you library resumes at the end of each listing and stops when the account goes.
        services.refreshShared = [this] {
            // Looked up at the end of each listing, because the shared library is made after this
            // one and may not exist yet.
            if (m_sharedLibrary)
                m_sharedLibrary->library().resume();
        };
        services.sharedSignedOut = [this] {
            if (!m_sharedLibrary)
                return;
            // The caller of this callback does not wait for the sign-out: the task starts at once
            // and runs on by itself. The library is passed as an argument and not captured,
            // because a captured value would go with the temporary lambda while the task is still
            // suspended.
            [](NativeSharedLibrary& library) -> QCoro::Task<void> {
                co_await library.signedOut();
            }(m_sharedLibrary->library());
        };
        // While the shared sign-out posts the account's outbox it needs the session: the library's own
        // sign-out ends the session and deletes the token only after it.
        services.runningSharedSignOut = [signOut = m_parts.sharedSignOut]() -> std::function<QCoro::Task<void>()> {
            // Asked at the moment the library signs out. An empty function means no shared
            // sign-out is running, so there is nothing to wait for.
            const std::optional<QFuture<void>> running = signOut ? signOut->current() : std::nullopt;
            if (!running)
                return {};
            // The task waits on a copy of the future made inside it, before it first suspends, so
            // the wait does not depend on this function object staying alive. Copies of a QFuture
            // share one result, so it ends when the running sign-out does.
            return [future = *running]() -> QCoro::Task<void> { co_await QFuture<void>(future); };
        };
        // Disconnecting the library empties Listen's audio cache, as signing out does.
        if (NativeListenAudioCache* audio = m_parts.listenAudio)
            services.emptyListenCache = [audio] { ListenWindowTools::clearAudio(*audio); };
        m_library = std::make_unique<CloudDocumentLibrary>(std::move(services));
    }
    return *m_library;
}

// ---- CloudSyncService

void QuirewellCloudSync::start()
{
    // Started before the reconnect is installed, since installing asks for a retry at once if the
    // encryption or the listing is already waiting.
    NativeCloudSyncCoordinator& cloud = coordinator();
    cloud.start();
    const QPointer<NativeCloudSyncCoordinator> held(&cloud);
    // An encryption status or a listing that found the service out of reach is asked for again.
    QuirewellCloudReconnect::install(cloud, m_parts.encryption->controller(), [this] { return m_library.get(); });
    // Shared windows stopped by a sign-out come back when their account signs in again, the one signed in
    // now included. A session opens only with the account's key, which the encryption status brings back
    // a while after the sign-in: so they come back once both are there.
    NativeAccessController* access = &m_parts.account->controller();
    const QPointer<NativeEncryptionController> encryption(&m_parts.encryption->controller());
    const auto signedIn = [held, access, encryption] {
        // Runs on either signal and goes on only when account and key agree. For example, writer B
        // signs in while the key in use is still writer A's: the user ids differ and nothing
        // reopens. When the status changes to unlocked with B's identity, the same check passes
        // and B's windows come back.
        if (!held || !access->signedInAccount() || !encryption)
            return;
        const QString& userId = access->signedInAccount()->userId;
        const std::optional<NativeEncryptionController::Identity>& keyFor = encryption->identityInUse();
        if (!encryption->status().is(NativeEncryptionController::Status::Kind::unlocked) || !keyFor
            || keyFor->userId != userId)
            return;
        held->sharedAccountSignedIn(userId);
    };
    connect(access, &NativeAccessController::signedInAccountChanged, this, signedIn);
    connect(encryption, &NativeEncryptionController::statusChanged, this, signedIn);
    // Run once by hand, because neither signal fires for an account and key that were ready before
    // the connections were made.
    signedIn();
    // Without a GUI application there are no windows or activation to follow; everything above is
    // in place all the same.
    if (!qGuiApp)
        return;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [held](QWindow* window) {
        // Qt reports a null window when the focus leaves the application; only a window gaining it
        // counts.
        if (held && window)
            held->windowBecameKey();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [held](Qt::ApplicationState state) {
        if (held && state == Qt::ApplicationActive)
            held->applicationBecameActive();
    });
}

void QuirewellCloudSync::refreshQueueDepth()
{
    coordinator().refreshQueueDepth();
}

// Answers without making the coordinator: one that has not been made has queued nothing in this
// run, so the depth is 0. refreshQueueDepth(), in contrast, does make it.
int QuirewellCloudSync::queueDepth() const
{
    return m_coordinator ? m_coordinator->queueDepth() : 0;
}

// Like queueDepth(), this makes nothing; no coordinator means no shared windows.
bool QuirewellCloudSync::hasSharedWindows() const
{
    return m_coordinator && !m_coordinator->sharedWindows().isEmpty();
}

QCoro::Task<bool> QuirewellCloudSync::mustFlushBeforeQuitting()
{
    co_return co_await coordinator().mustFlushBeforeQuitting();
}

QCoro::Task<bool> QuirewellCloudSync::sharedWindowsAskBeforeQuitting()
{
    co_return co_await coordinator().sharedWindowsAskBeforeQuitting();
}

QCoro::Task<void> QuirewellCloudSync::flushBeforeQuitting(double timeout)
{
    co_await coordinator().flushBeforeQuitting(timeout);
}

// The row is taken by value so that it outlives the caller while the task waits. The caller learns
// only whether the script opened; the error itself is not passed on.
QCoro::Task<bool> QuirewellCloudSync::openShared(NativeSharedLibraryRow row)
{
    const auto opened = co_await coordinator().openShared(std::move(row));
    co_return opened.has_value();
}

QCoro::Task<bool> QuirewellCloudSync::openCloudScript(QString documentId)
{
    const auto opened = co_await coordinator().open(std::move(documentId));
    co_return opened.has_value();
}

bool QuirewellCloudSync::createScript(const QString& title, const std::optional<QString>& folderId, bool askedForCloud)
{
    return coordinator().createScript(title, folderId, askedForCloud) != nullptr;
}

void QuirewellCloudSync::turnOnAutoSave(ScreenplayDocument& document)
{
    coordinator().turnOnAutoSave(document);
}

void QuirewellCloudSync::turnOffAutoSave(ScreenplayDocument& document)
{
    coordinator().turnOffAutoSave(document);
}

QCoro::Task<void> QuirewellCloudSync::closeCloudScriptsBeforeSignOut()
{
    // After the sign-out nothing seals a private cloud script's changes for upload: what the windows hold
    // goes to the outbox now, and a window closes only once all of it is there.
    QList<QPointer<ScreenplayDocument>> scripts;
    // The scripts are gathered first, as guarded pointers: the waits below return to the event
    // loop, where scripts may open, close or be deleted, which would upset a loop over the
    // controller's own list. Scripts on this computer and shared windows are left out.
    for (ScreenplayDocument* document : m_parts.documents.controller().documents())
        if (document->storage() == NativeScriptStorage::Cloud && !document->sharedWindow())
            scripts.append(document);
    for (const QPointer<ScreenplayDocument>& document : std::as_const(scripts)) {
        if (!document)
            continue;
        // A promise turns the callback into something the task can wait for. QPromise cannot be
        // copied, so a shared pointer lets the callback hold it.
        auto sealed = std::make_shared<QPromise<void>>();
        sealed->start();
        QFuture<void> done = sealed->future();
        // The scripts are sealed one after another. Should the callback run before keepNow
        // returns, the future is already finished and the wait ends at once.
        document->scriptStorage().keepNow([sealed] { sealed->finish(); });
        co_await done;
    }
    // A second pass, after every seal, so that edits made during the waits are seen. For example,
    // script A is sealed, then typed in while script B is being sealed: A is edited again here, so
    // it stays open with the notice, while B closes.
    for (const QPointer<ScreenplayDocument>& document : std::as_const(scripts)) {
        if (!document)
            continue;
        if (!document->isEdited())
            document->close();
        else // its recovery copies keep what it holds; the window says where it stands
            document->notices().setStorageNotice(QStringLiteral(
                "Signed out of Quirewell Cloud before this script's latest changes could be sealed for upload. "
                "They are kept on this computer as unsaved changes; sign in and unlock your scripts to save them."));
    }
}

// ---- NativeCloudPresenter

void QuirewellCloudSync::present(const NativeCloudAlert& alert, ScreenplayDocument* document,
                                 std::function<void(bool confirmed)> answered)
{
    // Shows the alert on the script's window, or by itself when there is none. The order of the
    // buttons carries the meaning: the first is the default and the only one that confirms, the
    // rest are refusals.
    QWidget* window = windowOf(document);
    auto* box = new QMessageBox(window);
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.append(box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMessageBox> held(box);
    // The buttons belong to the box, so they are compared only while it is alive. With no titles
    // given, Qt shows an OK button of its own; that is not in the list, so the answer is false.
    connect(box, &QMessageBox::finished, this, [held, buttons, answered] {
        const bool confirmed = held && !buttons.isEmpty() && held->clickedButton() == buttons.first();
        if (answered)
            answered(confirmed);
    });
    if (window) {
        // A sheet on the script's window blocks that window alone and open() returns at once, so
        // the answer comes later.
        box->setWindowModality(Qt::WindowModal);
        box->open();
    } else {
        // With no window to attach to, this call waits in an event loop of its own, and the answer
        // has been given by the time it returns.
        box->exec();
    }
}

void QuirewellCloudSync::chooseSaveLocation(const NativeCloudSavePanel& panel, ScreenplayDocument* document,
                                            std::function<void(std::optional<QString> path)> chosen)
{
    auto* dialog = new QFileDialog(windowOf(document), panel.message, panel.directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("Quirewell Screenplay (*.qwg)"));
    // Added when the writer types a name without an extension, so "Draft" is saved as "Draft.qwg".
    dialog->setDefaultSuffix(QStringLiteral("qwg"));
    dialog->selectFile(panel.fileName);
    dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> held(dialog);
    // The callback is called however the dialog ends: with the path when a file was accepted, with
    // nothing when the writer cancelled, so the caller is not left waiting.
    connect(dialog, &QFileDialog::finished, this, [held, chosen](int result) {
        std::optional<QString> path;
        if (held && result == QDialog::Accepted && !held->selectedFiles().isEmpty())
            path = held->selectedFiles().first();
        if (chosen)
            chosen(path);
    });
    // The same choice as for an alert: modal to the script's window when there is one, otherwise
    // waiting here until it is closed.
    if (dialog->parentWidget()) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    } else {
        dialog->exec();
    }
}

void QuirewellCloudSync::presentError(ScreenplayDocument* document, const QString& message)
{
    QWidget* window = windowOf(document);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        box->setWindowModality(Qt::WindowModal);
    // A message only, so no answer is passed back; open() does not wait, and the box deletes
    // itself when closed.
    box->open();
}

void QuirewellCloudSync::prepareWindows(ScreenplayDocument& document)
{
    // Windows are made once for a script, so calling this on a script that already has them
    // changes nothing.
    if (!document.windowControllersMade())
        document.makeWindowControllers();
}

void QuirewellCloudSync::bringForward(ScreenplayDocument& document)
{
    // Has to come first: a script without windows would give windowOf() nothing to find, and
    // nothing would come forward.
    prepareWindows(document);
    // Every window of the script comes forward, the first last so that it is in front and has the keyboard.
    QWidget* first = windowOf(&document);
    for (QObject* window : document.windows().main()) {
        if (auto* widget = qobject_cast<QWidget*>(window); widget && widget != first)
            WindowPlacement::bringForward(*widget);
    }
    if (first)
        WindowPlacement::bringForward(*first);
}

// The script whose main window the writer is working in. Null while the application is in the
// background, and also when the active window is not a script's main window, such as a dialog.
ScreenplayDocument* QuirewellCloudSync::frontmostDocument() const
{
    if (!qGuiApp || qGuiApp->applicationState() != Qt::ApplicationActive)
        return nullptr;
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return nullptr;
    for (ScreenplayDocument* document : m_parts.documents.controller().documents()) {
        if (document->windows().main().contains(active))
            return document;
    }
    return nullptr;
}
