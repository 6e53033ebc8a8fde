#pragma once

#include "app/NativeAnalyticsValue.h"

#include "service/NativeSharedLibraryRow.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NativeAccessController;
class NativeCrashReporting;
class NativeLaunchSession;
class NativeMainThreadWatchdog;
class NativeSupportLog;
class ScreenplayDocument;
struct NativeCloudAPIClient;

// What the application delegate needs of the rest of the application: one small interface for each
// neighbouring subsystem, holding only the calls that launch, quit and opening make. Each subsystem
// implements its interface when it lands; until then its member of QuirewellServices is null and
// the delegate passes over that subsystem's steps.

// Why a script could not be opened, as the writer is told.
struct DocumentOpenFailure {
    QString description;
    QString recoverySuggestion;
    QString filePath; // the file that did not open
    // Shows the file's Earlier Versions; none when no version of it is kept.
    std::function<void()> browseEarlierVersions;
};

// The account controller, the session token and the keyring cache.
class AccountService {
public:
    virtual ~AccountService() = default;
    // The keyring service name of the session token.
    virtual QString credentialService() const = 0;
    // Reads these keyring items into the cache off the main thread; nobody waits for it.
    virtual void prefetchKeychain(const QString& service, const QStringList& accounts) = 0;
    // The stored session token; nothing when none is stored or reading it fails.
    virtual std::optional<QString> loadSessionToken() = 0;
    // Replaces the function that signing out calls with the user's id; sign-out finishes after the
    // work it returns.
    virtual void setBeforeSignOut(std::function<QFuture<void>(const QString& userId)> hook) = 0;
    // Whether a writer is signed in with an account.
    virtual bool isSignedIn() const = 0;
    // The account controller the Account settings show; none when there is no account subsystem.
    virtual NativeAccessController* accessController() { return nullptr; }
};

// Shared scripts' part of signing out.
class SharedSessionService {
public:
    virtual ~SharedSessionService() = default;
    // Prepares every open shared script of the user for sign-out; while one such run is under way
    // the same run is returned.
    virtual QFuture<void> beginSignOut(const QString& userId) = 0;
};

class WritingStatsService {
public:
    virtual ~WritingStatsService() = default;
    // Makes the store, which loads its histories, off the main thread; returns at once.
    virtual void warmUp() = 0;
    // Returns once every write queued before the call is on disk.
    virtual void flush() = 0;
};

class NetworkStatusService {
public:
    virtual ~NetworkStatusService() = default;
    // Starts watching whether the computer is online.
    virtual void startMonitor() = 0;
};

// Usage events, sent only with the writer's consent.
class AnalyticsService : public NativeAnalytics {
public:
    virtual bool consent() const = 0;
    virtual void configure(bool consent) = 0;
};

// Recovery copies, versions and the offer of interrupted work.
class RecoveryService {
public:
    virtual ~RecoveryService() = default;
    // Offers the interrupted work of earlier launches once the account restore has finished.
    virtual void startCoordinator() = 0;
    // Each returns once every write queued on that store before the call has finished.
    virtual void flushRecoveryStore() = 0;
    virtual void flushVersionStore() = 0;
    // Loads the interrupted work and shows the window that offers to restore it; returns at once.
    virtual void showFromMenu() = 0;
    // Opens the Earlier Versions window of a script, or brings it forward.
    virtual void showEarlierVersions(ScreenplayDocument& document) = 0;
    // What shows the Earlier Versions of a script file that did not open; none when no version of it is kept.
    virtual QCoro::Task<std::function<void()>> earlierVersionsOfFile(QString path)
    {
        Q_UNUSED(path);
        co_return {};
    }
};

class NativeEncryptionController;

class PairingNoticeService {
public:
    virtual ~PairingNoticeService() = default;
    virtual void startPresenter() = 0;
    // The application-wide encryption controller the notices watch, once there is one.
    virtual NativeEncryptionController* encryptionController() { return nullptr; }
};

// The Listen and Analysis opt-in, which follows the signed-in account.
class ListenService {
public:
    virtual ~ListenService() = default;
    // Refreshes the account's value over the service with the session token `token`.
    virtual void followAccount(std::function<std::optional<QString>()> token, std::function<QDateTime()> now) = 0;
    // Refreshes the account's value whenever the signed-in state of `access` changes; none: nothing to follow.
    virtual void observeAccount(NativeAccessController* access) = 0;
    // Whether Listen and Analysis may send script text (their menu items show only then).
    virtual bool isEnabled() const = 0;
};

// The application-wide cloud sync coordinator.
class CloudSyncService {
public:
    virtual ~CloudSyncService() = default;
    virtual void start() = 0;
    // Brings queueDepth() up to date, possibly later.
    virtual void refreshQueueDepth() = 0;
    // Cloud saves still queued for upload.
    virtual int queueDepth() const = 0;
    virtual bool hasSharedWindows() const = 0;
    // Seals every open cloud script and waits until it is in the outbox, then counts the outbox afresh:
    // true unless nothing waits and no shared window is open.
    virtual QCoro::Task<bool> mustFlushBeforeQuitting() = 0;
    // True when at least one open shared window holds changes this computer cannot keep.
    virtual QCoro::Task<bool> sharedWindowsAskBeforeQuitting() = 0;
    // Sends what shared and cloud scripts hold, giving queued cloud saves at most `timeout` seconds.
    virtual QCoro::Task<void> flushBeforeQuitting(double timeout) = 0;
    // Opens a shared script in its window; false when it could not be opened.
    virtual QCoro::Task<bool> openShared(NativeSharedLibraryRow row) = 0;
    // Opens a private cloud script in its window, or brings it forward; false when it could not.
    virtual QCoro::Task<bool> openCloudScript(QString documentId) = 0;
    // Makes a new cloud script (in the folder, when one is given) and opens its window, when the cloud
    // takes it: asked for the cloud, given a folder, or new scripts use AutoSave; and signed in with the
    // account key at hand. False when it made none: the caller makes a file on this computer.
    virtual bool createScript(const QString& title, const std::optional<QString>& folderId, bool askedForCloud) = 0;
    // Move a script on this computer to the cloud, or a cloud script to this computer, once the writer
    // confirms; each does nothing for a script it does not apply to.
    virtual void turnOnAutoSave(ScreenplayDocument& document) = 0;
    virtual void turnOffAutoSave(ScreenplayDocument& document) = 0;
    // Before the account signs out: seals every open private cloud script into the outbox while the key
    // is at hand and closes the windows whose changes are all there; a window whose changes could not be
    // sealed stays open.
    virtual QCoro::Task<void> closeCloudScriptsBeforeSignOut() { co_return; }
};

// The shared-with-you list of the current cloud library.
class SharedLibraryService {
public:
    virtual ~SharedLibraryService() = default;
    // Whether there is a cloud library (and with it a shared-with-you list) now.
    virtual bool hasLibrary() const = 0;
    virtual std::optional<NativeSharedLibraryRow> row(const QString& documentId) const = 0;
    virtual QCoro::Task<void> refreshNow() = 0;
};

// The local library: the writer's recent files and scripts.
class LocalLibraryService {
public:
    virtual ~LocalLibraryService() = default;
    virtual void recordRecent(const QString& path) = 0;
    // Makes a new script (in the cloud folder when one is given and the cloud takes it, else as a file),
    // opens it in its window and brings it to the front.
    virtual void createDocument(const QString& title, const std::optional<QString>& cloudFolderId) = 0;
    // The cloud folder new scripts go into, or none.
    virtual std::optional<QString> cloudFolderForNewScripts() const = 0;
    // Asks for a script file with the open panel and opens it.
    virtual void chooseAndOpenDocument() = 0;
    // Shows the library's script folder in the file manager.
    virtual void showLibraryFolder() = 0;
};

// The software-update controller.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    virtual bool canCheckForUpdates() const = 0;
    // A check the writer asked for; its outcome is the controller's to show.
    virtual void checkForUpdates() = 0;
};

// The diagnostics report the writer may send.
class DiagnosticsService {
public:
    virtual ~DiagnosticsService() = default;
    // Builds the report and shows the "Send Diagnostics" window.
    virtual void show() = 0;
};

// The document controller: the open scripts, in the order it keeps them.
class DocumentService {
public:
    using Opened = std::function<void(std::optional<DocumentOpenFailure> failure)>;

    virtual ~DocumentService() = default;
    // Opens the script at `path` (an open one is brought forward), notes it among the controller's
    // recent documents, shows its window and makes it key, then calls `done` on the main thread.
    virtual void open(const QString& path, Opened done) = 0;
    // Seals every open cloud script's pending changes now.
    virtual void sealCloudChanges() = 0;
    // Ends the session of every open script (closing version, recovery clean-up) and waits for the
    // script saves under way.
    virtual void endSessions() = 0;
    // Whether any script is open.
    virtual bool hasOpenDocuments() const = 0;
    // Closes the open scripts one by one, each after its close check, and stops at the first the writer
    // keeps open; true when none is left open.
    virtual QCoro::Task<bool> closeAll() = 0;
};

// A check for updates the writer asked for outside the menu (a banner's or a notice's Update button): reported
// as the menu's check is, then run by the update controller. Nothing when updates cannot be checked for.
void checkForUpdatesAsked(UpdateService* updates, NativeAnalytics* analytics);

// The services the application's parts are handed: the application's own come from its assembly
// (QuirewellAssembly::live()); tests hand in fakes.
struct QuirewellServices {
    NativeLaunchSession* launchSession = nullptr;
    NativeMainThreadWatchdog* watchdog = nullptr;
    NativeCrashReporting* crashReporting = nullptr;
    AccountService* account = nullptr;
    SharedSessionService* sharedSession = nullptr;
    WritingStatsService* writingStats = nullptr;
    NetworkStatusService* networkStatus = nullptr;
    AnalyticsService* analytics = nullptr;
    RecoveryService* recovery = nullptr;
    PairingNoticeService* pairingNotices = nullptr;
    ListenService* listen = nullptr;
    CloudSyncService* cloudSync = nullptr;
    SharedLibraryService* sharedLibrary = nullptr;
    LocalLibraryService* localLibrary = nullptr;
    DocumentService* documents = nullptr;
    UpdateService* updates = nullptr;
    DiagnosticsService* diagnostics = nullptr;
};
