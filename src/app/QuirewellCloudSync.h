#pragma once

#include "app/QuirewellServices.h"
#include "cloud/coordinator/NativeCloudPresenter.h"
#include "cloud/library/CloudDocumentLibrary.h"

#include <QObject>

#include <memory>

class NativeCloudCredentialStoring;
class NativeCloudDocumentLineage;
class NativeCloudNotifications;
class NativeCloudSyncCoordinator;
class NativeCloudSyncPreferences;
class NativeIdentityRequests;
class NativeKeyDirectories;
class NativeListenAudioCache;
class NativeShareSheetRequests;
class NativeSupportLog;
class NativeUnrecordedInvites;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
class NativeNetworkInformationSource;
class NativeSharedClock;
class NativeSharedEngines;
class NativeSharedSignOutRun;
class QuirewellAccount;
class QuirewellAnalytics;
class QuirewellDocuments;
class QuirewellEncryption;
class QuirewellSharedLibrary;
class ScreenplayVersionStore;
struct NativeSharedWindowHooks;

// The application's cloud sync coordinator with its production parts (the service client, the keyring's
// session token, the encryption controller's key, the account's sign-in, the websocket live source, the
// network's reachability), and the windows it asks through: alerts as sheets on a script's window, the
// save panel, errors, bringing a script's window forward. The quit path, the menus and the windows reach
// it as the application's CloudSyncService; AutoSave's switch through NativeAutoSaveCoordinating.
class QuirewellCloudSync final : public QObject, public CloudSyncService, public NativeCloudPresenter {
    Q_OBJECT

public:
    // What it is made over; each outlives it. The windows it asks through need only the documents; the
    // coordinator needs the account, the encryption and the preferences too (the rest may be none).
    struct Parts {
        QuirewellDocuments& documents;
        QuirewellAccount* account = nullptr;
        QuirewellEncryption* encryption = nullptr;
        NativeCloudSyncPreferences* preferences = nullptr;
        // Held weakly: the shared sessions may outlive the cloud sync and the application.
        std::weak_ptr<QuirewellAnalytics> analytics;
        NativeIdentityRequests* identities = nullptr;
        NativeListenAudioCache* listenAudio = nullptr;
        // The invites not recorded yet, kept for every shared session of the run.
        std::shared_ptr<NativeUnrecordedInvites> unrecordedInvites;
        // The book through which a first share asks the script's window for its share sheet.
        NativeShareSheetRequests* shareSheets = nullptr;
        // The held key wraps reported and the key-wrap run queue, shared by the sessions and the shared library.
        std::weak_ptr<NativeWrapHoldLog> holdLog;
        std::shared_ptr<NativeWrapRunQueue> wrapRuns{};
        // Where the coordinator's, the cloud library's, the share operations' and the sessions' service
        // clients keep their failures.
        NativeSupportLog* supportLog = nullptr;
        // Where the coordinator's engines and share operations tell the cloud library to look again, and
        // where the service clients above post what the service says of the account.
        NativeCloudNotifications* notifications = nullptr;
        // The users' key directories, shared by the sessions and the shared library.
        NativeKeyDirectories* keyDirectories = nullptr;
        // The lineage index the cloud library rebuilds from each listing (the documents ask it).
        std::shared_ptr<NativeCloudDocumentLineage> lineage;
        // The versions a cloud script's merges and restores keep (the application's version store).
        std::shared_ptr<ScreenplayVersionStore> versions;
        // The clock the coordinator's retries, checks and live channel run on; none: the system's.
        std::shared_ptr<NativeSharedClock> clock{};
        // What the sessions' shared windows are given (the application's shared windows' hooks).
        std::shared_ptr<const NativeSharedWindowHooks> sharedWindowHooks;
        // The application's shared sign-out, whose running one the cloud library's sign-out waits for.
        std::shared_ptr<const NativeSharedSignOutRun> sharedSignOut;
        // The session token's store of the coordinator, the cloud library, the sessions and the shares.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
    };

    // The coordinator is made on first use.
    explicit QuirewellCloudSync(Parts parts);
    ~QuirewellCloudSync() override;

    // The shared-with-you library, made after the cloud library over this coordinator: each listing's end
    // resumes it, and a disconnected account signs it out.
    void setSharedLibrary(QuirewellSharedLibrary* library) { m_sharedLibrary = library; }

    NativeCloudSyncCoordinator& coordinator();
    // The coordinator when it is made, without making it.
    NativeCloudSyncCoordinator* madeCoordinator() const { return m_coordinator.get(); }
    // The registry of the shared sessions the coordinator opens (made with it): the shared windows and the
    // shared-with-you library read it.
    const std::shared_ptr<NativeSharedEngines>& sharedEngines();
    // The application goes: its shared sessions close and let go of its objects (none made: nothing).
    void leaveSharedSessions();
    // What the cloud library takes of the coordinator: the session token, opening a listed script in its
    // window, and whether folders may be made (AutoSave's availability). The listing calls are the maker's.
    CloudDocumentLibraryServices cloudLibraryServices();
    // The application's cloud library over those services and the lineage index, made on first use.
    CloudDocumentLibrary& cloudLibrary();
    // The cloud library when it is made, without making it: the library window's cloud half, the
    // diagnostics and the shared-with-you library look for it.
    CloudDocumentLibrary* madeCloudLibrary() const { return m_library.get(); }

    // CloudSyncService
    void start() override;
    void refreshQueueDepth() override;
    int queueDepth() const override;
    bool hasSharedWindows() const override;
    QCoro::Task<bool> mustFlushBeforeQuitting() override;
    QCoro::Task<bool> sharedWindowsAskBeforeQuitting() override;
    QCoro::Task<void> flushBeforeQuitting(double timeout) override;
    QCoro::Task<bool> openShared(NativeSharedLibraryRow row) override;
    QCoro::Task<bool> openCloudScript(QString documentId) override;
    bool createScript(const QString& title, const std::optional<QString>& folderId, bool askedForCloud) override;
    void turnOnAutoSave(ScreenplayDocument& document) override;
    void turnOffAutoSave(ScreenplayDocument& document) override;
    QCoro::Task<void> closeCloudScriptsBeforeSignOut() override;

    // NativeCloudPresenter
    void present(const NativeCloudAlert& alert, ScreenplayDocument* document,
                 std::function<void(bool confirmed)> answered) override;
    void chooseSaveLocation(const NativeCloudSavePanel& panel, ScreenplayDocument* document,
                            std::function<void(std::optional<QString> path)> chosen) override;
    void presentError(ScreenplayDocument* document, const QString& message) override;
    void prepareWindows(ScreenplayDocument& document) override;
    void bringForward(ScreenplayDocument& document) override;
    ScreenplayDocument* frontmostDocument() const override;

private:
    Parts m_parts;
    QuirewellSharedLibrary* m_sharedLibrary = nullptr;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<NativeNetworkInformationSource> m_network;
    // The registry of this coordinator's shared sessions, made with it. It holds the coordinator's parts
    // (its analytics, its identity requests) and goes after it.
    std::shared_ptr<NativeSharedEngines> m_sharedEngines;
    std::unique_ptr<NativeCloudSyncCoordinator> m_coordinator;
    std::unique_ptr<CloudDocumentLibrary> m_library;
};
