#pragma once

#include "cloud/coordinator/NativeCloudAccountContext.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "errors/NativeAnyError.h"
#include "model/ScreenplayElementList.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedNotice.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class DocumentSharedWindow;
class NativeCloudCredentialStoring;
class NativeCloudLiveUpdates;
class NativeCloudNotifications;
class NativeCloudPresenter;
class NativeCloudScriptSync;
class NativeCloudSyncPreferences;
class NativeLiveSignalSource;
class NativeNetworkPathSource;
class NativeScheduled;
class NativeSharedClock;
class CloudSharedEngines;
class CloudSharedSessionControl;
struct CloudSharedSessionRef;
class ScreenplayDocument;
class ScreenplayDocumentController;
struct NativeCloudCopyKeys;
struct NativeCloudSavePanel;
struct NativeCloudAlert;
struct NativeRevisionSignal;

// The one application-wide owner of the signed-in account's private cloud scripts. It keeps the stores
// of the account whose key is unlocked, one NativeCloudScriptSync per cloud script in use (each with the
// context it fills), follows the network, the live channel and a timed check, retries and replays the
// waiting saves, keeps conflicted copies and orphaned scripts, archives scripts that left the cloud, opens
// and moves scripts, and flushes before quitting.
//
// Main thread only. Its operations are coroutines, reentrant at every co_await: flags and handles (not
// locks) keep one replay, one retry and one live loop. Every callback and task it makes holds it weakly
// (QPointer) and does nothing once it is gone. Store reads run off the main thread on the stores' own
// serial executors. Timers run on the injected clock.
class NativeCloudSyncCoordinator final : public NativeAutoSaveCoordinating {
    Q_OBJECT

public:
    // Everything the coordinator uses from outside, so that tests replace each.
    struct Dependencies {
        // The per-document endpoints handed to every context.
        std::shared_ptr<const NativeCloudSyncAPI> api;
        // Gives the session token; a failed read counts as none.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        // The application folder; the account folders go in "Cloud" and "Cloud Copies" inside it.
        QString root;
        std::shared_ptr<ScreenplayVersionStore> versions;
        // The unlocked account key with its user id; none while locked or signed out.
        std::function<std::optional<CloudLibraryDecryption::Key>()> key;
        // Why `key` gives none while someone is signed in; none: the scripts are locked.
        enum class NoKey {
            locked,
            updateRequired,
            sessionEnded
        };
        std::function<NoKey()> whyNoKey;
        std::function<bool()> signedIn;
        // The account's recovery wraps for the local copies; none when not available now.
        std::function<QCoro::Task<std::optional<NativeCloudCopyKeys>>()> recoveryWraps;
        NativeCloudSyncPreferences* preferences = nullptr;
        // None sends no events. Outlives the coordinator.
        NativeAnalytics* analytics = nullptr;
        // Where a script's engine asks for a new lineage of the cloud library; none: nobody is asked.
        // Outlives the coordinator.
        NativeCloudNotifications* notifications = nullptr;
        // None: connections that never say anything.
        std::shared_ptr<NativeLiveSignalSource> liveSource;
        // Open shared sessions; none behaves as a registry with nothing in it.
        std::shared_ptr<CloudSharedEngines> sharedEngines;
        // The signed-in account's user id for shared scripts; none when absent.
        std::function<std::optional<QString>()> sharedAccount;

        // The open documents; none once the application let its controller go (setDocuments hands over
        // the next one).
        QPointer<ScreenplayDocumentController> documents;
        // The windows; none runs without a user interface.
        NativeCloudPresenter* presenter = nullptr;
        // Timers (retries, timed checks, the quit's limit); the system clock when none.
        std::shared_ptr<NativeSharedClock> clock;
        // Network reports; none counts as always online.
        std::shared_ptr<NativeNetworkPathSource> network;
        // Throws a file away (to the Trash); the error's text on failure. QFile::moveToTrash when none.
        std::function<std::expected<void, QString>(const QString& path)> trash;
        // A free ".qwg" path for a title in a folder (the screenplay folder when none); none on failure.
        std::function<std::optional<QString>(const QString& title, const std::optional<QString>& directory)>
            newFilePath;
        // Reloads the cloud library at once (the live library event).
        std::function<void()> refreshCloudLibrary;
    };

    // The waits of successive retries: 2 s doubling to 120 s.
    static constexpr double firstRetryDelay = 2.0;
    static constexpr double longestRetryDelay = 120.0;
    static constexpr double timedCheckPeriod = 12.0;
    static constexpr double liveCheckInterval = 120.0;
    static constexpr int offlineQueueReportCap = 1'000'000;
    static constexpr double quitUploadLimit = 3.0;

    explicit NativeCloudSyncCoordinator(Dependencies dependencies, QObject* parent = nullptr);
    ~NativeCloudSyncCoordinator() override;

    const Dependencies& dependencies() const { return m_deps; }
    // The application made its documents controller afresh.
    void setDocuments(ScreenplayDocumentController* documents);

    // ---- State and lifecycle
    // Starts the network watch, the timed checks and a first replay; once.
    void start();
    bool isStarted() const { return m_started; }
    // The current account: the stores of the unlocked key's user, made (and the old syncs dropped) when
    // the user changed; none while no key is unlocked.
    std::optional<NativeCloudAccountContext> account();
    // The context of a new sync of the account's store.
    NativeCloudSyncContext context(const std::shared_ptr<NativeCloudScriptStore>& store);
    // The script's sync, made on demand; none without an account.
    std::shared_ptr<NativeCloudScriptSync> sync(const QString& documentId);
    const QHash<QString, std::shared_ptr<NativeCloudScriptSync>>& syncs() const { return m_syncs; }

    int queueDepth() const { return m_queueDepth; }
    bool hadCloudScripts() const { return m_hadCloudScripts; }
    const NativeCollaborationStatus& collaboration() const { return m_collaboration; }
    // Where orphaned scripts are kept; none: the screenplay folder.
    void setOrphanDirectory(std::optional<QString> directory) { m_orphanDirectory = std::move(directory); }
    // Whether a script that becomes a file is put on the recent list.
    void setRecordsRecentFiles(bool records) { m_recordsRecentFiles = records; }
    bool recordsRecentFiles() const { return m_recordsRecentFiles; }
    // Set by the library window while it lists shared scripts.
    void setLibraryShowsShared(bool shows);

    // ---- AutoSave (NativeAutoSaveCoordinating)
    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage storage) const override;
    // Whether cloud storage can be used now, and why not.
    bool canUseCloud() const;
    std::optional<QString> unavailableReason() const;
    void turnOnAutoSave(ScreenplayDocument& document) override;
    void turnOffAutoSave(ScreenplayDocument& document) override;
    // The library windows' move commands.
    void moveFile(const QString& path, NativeScriptStorage target);
    void moveCloudScript(const QString& documentId, NativeScriptStorage target);

    // ---- Lookups of open documents
    // The document's cloud sync, when it is bound to one.
    static NativeCloudScriptSync* cloudSyncOf(ScreenplayDocument* document);
    ScreenplayDocument* openDocument(const QString& documentId) const;
    ScreenplayDocument* openSharedDocument(const QString& documentId, const QString& userId) const;
    void bringSharedForward(ScreenplayDocument& document);
    QList<DocumentSharedWindow*> sharedWindows() const;

    // ---- Network, live revisions, timed checks, retries
    bool wantsLiveUpdates() const;
    void updateLive();
    NativeCloudLiveUpdates& live();
    void receive(const NativeRevisionSignal& signal);
    void checkOpenScripts();
    void checkFrontmostScript();
    void scheduleRetry();
    // The service asked (Retry-After) that nothing be tried again for this many seconds: a waiting retry
    // that would come sooner is put off until then, and no retry is set for earlier.
    void waitAtLeast(double seconds);
    // The next retry's wait, and the retries fired so far.
    double retryDelay() const { return m_retryDelay; }
    bool retryWaits() const { return m_retryTask != nullptr; }
    int timedChecks() const { return m_timedChecks; }
    // The application's events: a window became key, the application became active.
    void windowBecameKey();
    void applicationBecameActive();
    // The live library event: reloads the cloud library, tells the shared ones.
    void libraryChanged();
    void collaborationHeard(const NativeCollaborationStatus& status);

    // ---- Replay, conflicted copies, archiving
    void replay();
    bool isReplaying() const { return m_replayRunning; }
    // One full replay; stops early when `cancelled` reads true (the quit's time limit).
    QCoro::Task<void> replayNow(std::shared_ptr<bool> cancelled = {});
    QCoro::Task<void> archiveMovedScripts();
    QCoro::Task<void> cacheRecoveryWraps();
    // Recounts the outbox into queueDepth; the count lands later.
    void refreshQueueDepth();
    // Recounts on the store's executor and publishes it; completes with the fresh count (0 without an
    // account).
    QCoro::Task<int> recountQueueDepth();
    static QuirewellDocumentModel conflictedCopy(const QuirewellDocumentModel& model, const QDateTime& now);
    QCoro::Task<std::optional<QString>> saveConflictedCopy(QuirewellDocumentModel model);
    // Writes an orphaned script as a new file; true once written. A failure is told to the writer, and the
    // script's waiting saves then stay.
    QCoro::Task<bool> keepOrphanAsFile(QuirewellDocumentModel model, std::optional<QString> directory);
    // Writes `model` as a new script file in `directory` through `newFilePath`: the path, or why not.
    static std::expected<QString, QString> writeOrphan(
        const QuirewellDocumentModel& model, const std::optional<QString>& directory,
        const std::function<std::optional<QString>(const QString&, const std::optional<QString>&)>& newFilePath);
    // What the writer is told when an orphaned script could not be kept as a file.
    static QString orphanNotKeptMessage(const QString& title);

    // ---- Opening
    QCoro::Task<std::expected<void, NativeAnyError>> open(QString documentId);
    QCoro::Task<std::expected<void, NativeAnyError>> openShared(NativeSharedLibraryRow row);
    // The session of the shared window `openShared` opened or found; none when no such window is open.
    QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>> openSharedSession(NativeSharedLibraryRow row);
    // The session `openShared` waits for has read its script's first page: a window bound to it shows
    // those lines, taking no typing, until the opened script replaces them. Nothing for a session no open
    // here waits for, or once its window is made.
    void showSharedFirstPage(const std::shared_ptr<CloudSharedSessionControl>& session,
                             const ScreenplayElementList& lines);
    void sharedAccountSignedIn(const QString& userId);
    // Shared opens started in this run, and those still in flight.
    int sharedOpenCount() const { return m_sharedOpenCount; }
    int sharedOpensInFlight() const { return int(m_sharedOpens.size()); }

    // ---- Creating and moving
    ScreenplayDocument* createScript(const QString& title, const std::optional<QString>& folderId, bool askedForCloud);
    QCoro::Task<std::expected<void, NativeAnyError>> moveToCloud(ScreenplayDocument* document);
    // Writes the cloud script as a file (at `destination`, else a new name in `directory`) and retires
    // it from the cloud; the path written.
    QCoro::Task<std::expected<QString, NativeAnyError>> moveToThisComputer(ScreenplayDocument* document,
                                                                           std::optional<QString> destination,
                                                                           std::optional<QString> directory);

    // ---- Sharing
    QCoro::Task<void> share(ScreenplayDocument* document);
    // The Share button's first share: a script on this computer is shared once the writer agrees to its
    // move to the cloud; a cloud script at once.
    void askToShare(ScreenplayDocument& document);
    QCoro::Task<std::optional<QString>> takeInStranded(std::shared_ptr<CloudSharedSessionControl> session);
    void forgetSharedPrivateScript(const QString& documentId);
    void scriptMovedToShared(const QString& documentId);
    QCoro::Task<ScreenplayDocument*> followToShared(QString documentId, std::optional<NativeSharedLibraryRow> row);
    QCoro::Task<void> retryWaitingFollows();

    // ---- Quitting
    QCoro::Task<bool> sharedWindowsAskBeforeQuitting();
    QCoro::Task<void> flushBeforeQuitting(double timeout);
    // Whether quitting must wait: seals every open cloud script and awaits its pump, then recounts the
    // outbox; true unless that fresh count is 0 and no shared window is open.
    QCoro::Task<bool> mustFlushBeforeQuitting();

Q_SIGNALS:
    void queueDepthChanged(int depth);
    void hadCloudScriptsChanged();
    void collaborationChanged();
    // A script file was written on this computer.
    void localLibraryNeedsRefresh(const QString& path);
    // The set of cloud scripts changed.
    void cloudLibraryNeedsRefresh();
    // The service took a save of this private cloud script: what the library lists of it is older.
    void cloudScriptSaved(const QString& documentId);
    void networkReturned();
    // A retry's wait ended; its replay follows.
    void retryFired();
    void sharedLibraryChanged();
    // A script's document id changed (its new id).
    void documentsReidentified(const QString& documentId);

private:
    void connectionChanged(bool online);
    void forgetIdleSyncs();
    void scheduleTimedCheck();
    void armRetry(double seconds);
    void timedCheck();
    std::optional<QString> sessionToken() const;
    QList<ScreenplayDocument*> documents() const;
    void setQueueDepth(int depth);
    void setHadCloudScripts();
    // Opening (the moves' files).
    ScreenplayDocument* openWindow(const QuirewellDocumentModel& model,
                                   const std::shared_ptr<NativeCloudScriptSync>& sync);
    struct SharedWindow {
        QPointer<ScreenplayDocument> document;
    };
    struct SharedOpen;
    QCoro::Task<std::expected<SharedWindow, NativeAnyError>>
    openSharedWindow(NativeSharedLibraryRow row, QString userId, std::shared_ptr<SharedOpen> open);
    void present(const NativeCloudAlert& alert, ScreenplayDocument* document, std::function<void(bool)> then);
    void chooseLocation(ScreenplayDocument* document, std::function<void(std::optional<QString>)> then);

    Dependencies m_deps;
    std::shared_ptr<NativeAnalytics> m_engineAnalytics; // m_deps.analytics for the engines' contexts
    int m_queueDepth = 0;
    bool m_hadCloudScripts = false;
    std::optional<NativeCloudAccountContext> m_accountStore;
    QHash<QString, std::shared_ptr<NativeCloudScriptSync>> m_syncs;
    std::shared_ptr<NativeScheduled> m_retryTask;
    std::optional<QDateTime> m_retryAt;        // when the waiting retry fires
    std::optional<QDateTime> m_retryNotBefore; // no retry before this: the service's Retry-After
    double m_retryDelay = firstRetryDelay;
    std::shared_ptr<NativeScheduled> m_checkTask;
    bool m_replayRunning = false;
    bool m_wasOffline = false;
    bool m_started = false;
    std::unique_ptr<NativeCloudLiveUpdates> m_live;
    std::optional<QDateTime> m_lastTimedCheck;
    int m_timedChecks = 0;
    std::optional<QString> m_wrapsCachedFor;
    bool m_recordsRecentFiles = true;
    std::optional<QString> m_orphanDirectory;
    // Orphans the writer was told about this run: the engine offers them again at every pass.
    QSet<QString> m_orphansTold;
    NativeCollaborationStatus m_collaboration;
    bool m_libraryShowsShared = false;
    // Shared opens in flight, one per user and script, numbered from 1.
    QMap<std::pair<QString, QString>, std::shared_ptr<SharedOpen>> m_sharedOpens;
    int m_sharedOpenCount = 0;
};
