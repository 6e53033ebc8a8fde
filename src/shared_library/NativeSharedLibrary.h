#pragma once

#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedNotice.h"
#include "shared_library/NativeAccessRequestLine.h"
#include "shared_library/NativeLibraryTypes.h"
#include "shared_library/NativeOpenedShared.h"
#include "shared_library/NativeSharedLibraryEntry.h"
#include "shared_library/NativeSharedLibraryEnvironment.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeCollaborationAPI;
class NativeEncryptionController;
class NativeIdentityKeyPair;
class NativeIdentityRequests;
class NativeKeyDirectory;
class NativeLibraryMemberLists;
class NativeLockedIds;
class NativeSharedClock;
class NativeSharedEngines;
class NativeKeyDirectories;
class NativeSupportLog;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
class NativeWrapScheduler;
struct NativeWrapRun;
class QThread;

// The scripts other people share with the signed-in writer, kept in step with the service by fetch
// passes: when asked, when the application comes back, when the live connection returns and when the
// service says the library changed. A pass lists the rows, starts the purge of lost scripts, reads the
// notices and access requests, opens the rows' sealed titles (off the main thread) and triggers a key-wrap
// run. Requests during a pass cost one more pass.
//
// Main thread only. Every published change is followed by changed(). Work that waits checks again, after
// each wait, that the library still runs for the same account before it applies anything; failures of
// background work leave the previous state and are tried again at a later pass.
class NativeSharedLibrary final : public QObject {
    Q_OBJECT

public:
    using Opened = QHash<QString, NativeOpenedShared>;
    using AccessRequests = QHash<QString, QList<NativeAccessRequest>>;

    // Everything the library takes from the application (its values: inApp()).
    struct Dependencies {
        std::shared_ptr<const NativeCollaborationAPI> api;
        NativeLibraryToken token;
        std::function<std::optional<QString>()> userId;
        std::function<std::shared_ptr<const E2EEAccountKey>()> account;
        std::function<NativeLibraryStore(const QString& userId)> store;
        std::function<std::shared_ptr<NativeKeyDirectory>(const QString& userId, const NativeLibraryStore& store)>
            directory;
        std::shared_ptr<NativeSharedClock> clock;
        NativeIdentityRequests* identities = nullptr; // none: requests of the library's own
        std::weak_ptr<NativeWrapHoldLog> holdLog;     // none, or gone: held wraps are not reported
        // The run queue the library's key-wraps share with the shared sessions'; none: one of the library's own.
        std::shared_ptr<NativeWrapRunQueue> wrapRuns;
        NativeAnalytics* analytics = nullptr;
        std::optional<NativeSharedLibraryEnvironment>
            environment; // none: NativeSharedLibraryEnvironment::system(nullptr)
        int concurrency = 4;
        // Whether a shared script is open in a window for the user; empty: none is.
        std::function<QCoro::Task<bool>(QString userId, QString documentId)> isOpen;

        // The application's open check: whether `registry` of open shared sessions, while it is there, holds
        // the user's script.
        static std::function<QCoro::Task<bool>(QString userId, QString documentId)>
        openInRegistry(std::weak_ptr<const NativeSharedEngines> registry);
    };

    // Answers a request to join a script, in that script's open session.
    using Answerer =
        std::function<QCoro::Task<std::expected<void, NativeAnyError>>(NativeAccessRequest request, bool approve)>;
    // The session of a script's window, as an approval sees it; an empty answerer: no such window.
    struct OpenedSession {
        Answerer answer;
    };
    // Opens the row's script in its window and answers its session.
    using SessionOpener =
        std::function<QCoro::Task<std::expected<OpenedSession, NativeAnyError>>(NativeSharedLibraryRow row)>;

    explicit NativeSharedLibrary(Dependencies dependencies, QObject* parent = nullptr);
    ~NativeSharedLibrary() override;

    // The application's objects the library shares with its shared sessions; each outlives the library.
    struct AppParts {
        // Its identity key pair comes through them.
        NativeIdentityRequests* identities = nullptr;
        std::weak_ptr<NativeWrapHoldLog> holdLog;
        std::shared_ptr<NativeWrapRunQueue> wrapRuns;
        // Where the library's service client keeps its failures.
        NativeSupportLog* supportLog = nullptr;
        // The users' key directories, one per user for the library and the sessions; none: one per pass.
        NativeKeyDirectories* keyDirectories = nullptr;
        // The registry of the application's shared sessions: who is signed in, and which scripts are open.
        // Held weakly; once it is gone nobody is signed in.
        std::weak_ptr<const NativeSharedEngines> sessions;
        // Where the library's service client posts what the service says of the account.
        NativeCloudNotifications* notifications = nullptr;
        // The session token's store.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
    };
    // The application's library over its production parts, observing the coordinator and telling it its
    // status.
    static std::unique_ptr<NativeSharedLibrary> inApp(NativeEncryptionController* encryption,
                                                      NativeAnalytics* analytics,
                                                      NativeCloudSyncCoordinator* coordinator, AppParts parts);
    // The session token, handed out only while one user stays signed in from before the keyring read
    // until after it; any thread that runs an event loop may call it.
    static NativeLibraryToken sessionToken(std::function<std::optional<QString>()> signedInUser,
                                           std::function<std::optional<QString>()> loadToken);

    // Published state.
    const NativeCollaborationStatus& status() const { return m_status; }
    bool enabled() const { return m_status.enabled; }
    const QList<NativeSharedLibraryRow>& rows() const { return m_rows; }
    const Opened& opened() const { return m_opened; }
    const QList<NativeSharedLibraryEntry>& entries() const { return m_entries; }
    const QList<NativeSharedNotice>& notices() const { return m_notices; }
    const QList<NativeSharedLibraryEntry>& trashed() const { return m_trashed; }
    const QList<NativeAccessRequestLine>& accessLines() const { return m_accessLines; }
    // True while `entries` are the scripts this computer holds, shown because the service could not list
    // any yet: each says why it does not open now.
    bool listsHeld() const { return m_rows.isEmpty() && !m_held.isEmpty(); }
    int fetches() const { return m_fetches; }
    const std::optional<QString>& openingId() const { return m_openingId; }
    const std::optional<QString>& openMessage() const { return m_openMessage; }

    // The first listed row of that id that is not in the trash.
    std::optional<NativeSharedLibraryRow> row(const QString& documentId) const;
    // A cycle, or one more pass of the running one; returns at once.
    void refresh();
    // refresh(), then until the cycle ends.
    QCoro::Task<void> refreshNow();
    // The list is on screen (key-wrap runs may start, a pass starts) or not (key-wrap runs stop).
    void setShowing(bool showing);
    // Empties the new-share notices and reports up to 100 of them read; once `cancelled` is set (the list
    // went off screen meanwhile), nothing more goes to the service.
    QCoro::Task<void> markSharedWithYouRead(std::shared_ptr<bool> cancelled = {});
    // Takes the new-share notices of one script away (its unread dot and its line go) and reports them read,
    // as the script has been opened.
    QCoro::Task<void> markOpenedRead(QString documentId);
    // Stops the library and forgets the account; resume() is the only way back.
    QCoro::Task<void> signedOut();
    void resume();

    // Access requests.
    QCoro::Task<void> approveRequest(NativeAccessRequestLine line, SessionOpener with);
    QCoro::Task<void> declineRequest(NativeAccessRequestLine line);
    // Trash: true when the script is back out of it.
    QCoro::Task<bool> restore(QString documentId);

    // The opening of one script at a time, for the open action and the lines.
    void setOpening(std::optional<QString> id);
    void setOpenMessage(std::optional<QString> message);
    // The usage event of a finished key-wrap run: "shared_wraps_sealed" with its count (at most 1,000,000)
    // when it wrapped any.
    static void reportWraps(NativeAnalytics* analytics, const NativeWrapRun& run);
    // The sentence shown for a failed opening or answer.
    static QString openFailure(const NativeAnyError& error);

    // Told every status the library takes on.
    void setOnStatus(std::function<void(const NativeCollaborationStatus&)> onStatus)
    {
        m_onStatus = std::move(onStatus);
    }
    // The observers' reactions.
    void cameBack();
    bool wasLive = false;
    bool everLive = false;
    NativeWrapScheduler* scheduler() const { return m_scheduler.get(); }

    // For tests: the account the state belongs to, whether it is stopped, and the opened-title cache.
    const std::optional<QString>& account() const { return m_account; }
    bool isStopped() const { return m_stopped; }
    bool isRunning() const { return m_running; }
    // When the last return to the application was handled (a return within 5 s of it is ignored).
    const std::optional<QDateTime>& lastReturn() const { return m_lastReturn; }
    int keptCount() const { return int(m_kept.size()); }
    bool hasIdentity() const { return m_identity != nullptr; }
    const QSet<QString>& purged() const { return m_purged; }
    std::shared_ptr<NativeLibraryMemberLists> memberLists() const { return m_memberLists; }
    // A task that ends when every purge and sweep started so far has run its follow-up.
    QCoro::Task<void> purgesSettled();

public Q_SLOTS:
    // The service said the library changed: a refresh, and a wrap run while collaboration is on.
    void libraryChangedHeard();

Q_SIGNALS:
    void changed();

private:
    struct Kept {
        QList<std::optional<QString>> signature;
        SharedMeta meta;
    };

    static QCoro::Task<void> runFetches(QPointer<NativeSharedLibrary> self);
    static QCoro::Task<void> fetchOnce(QPointer<NativeSharedLibrary> self);
    static QCoro::Task<void> openTitles(QPointer<NativeSharedLibrary> self, QList<NativeSharedLibraryRow> rows,
                                        QString userId);
    static QCoro::Task<void> showHeld(QPointer<NativeSharedLibrary> self, QString userId, NativeAnyError why);
    static QCoro::Task<void> readAccessRequests(QPointer<NativeSharedLibrary> self, QList<NativeSharedNotice> notices);
    static QCoro::Task<std::shared_ptr<const NativeIdentityKeyPair>> identityKey(QPointer<NativeSharedLibrary> self,
                                                                                 QString userId);
    static QCoro::Task<QStringList> purgeTask(QList<QString> ids, std::shared_ptr<NativeLockedIds> stillRemoved,
                                              std::function<QCoro::Task<bool>(QString, QString)> isOpen, QString userId,
                                              NativeLibraryStore store);
    static QCoro::Task<QStringList> sweepTask(NativeLibraryStore store, QSet<QString> known,
                                              std::shared_ptr<const NativeCollaborationAPI> api,
                                              NativeLibraryToken token, std::shared_ptr<NativeLockedIds> knownNow,
                                              std::function<QCoro::Task<bool>(QString, QString)> isOpen,
                                              QString userId);
    static QCoro::Task<void> purgeFollowUp(QPointer<NativeSharedLibrary> self, quint64 id, QList<QString> handed,
                                           QCoro::Task<QStringList> task, bool isPurge);

    void startCycle();
    void recompute();
    void forgetAccount();
    void clearShown();
    void purgeRemoved(const QStringList& removed, const QStringList& listed, const QString& userId);
    void sweepUnlisted(const QStringList& listed, const QStringList& removed, const QString& userId);
    void startWraps(std::shared_ptr<const NativeIdentityKeyPair> identity);
    void stopScheduler();
    void setStatus(const NativeCollaborationStatus& status);
    bool runsFor(const QString& userId) const;
    void publish();
    static QList<std::optional<QString>> signature(const NativeSharedLibraryRow& row);
    static QThread* worker();

    // Published.
    NativeCollaborationStatus m_status;
    QList<NativeSharedLibraryRow> m_rows;
    Opened m_opened;
    QList<NativeSharedLibraryEntry> m_entries;
    QList<NativeSharedNotice> m_notices;
    // The notices of scripts opened here, reported read: a listing that still holds them leaves them out.
    QSet<QString> m_openedRead;
    QList<NativeSharedLibraryEntry> m_trashed;
    QList<NativeAccessRequestLine> m_accessLines;
    // What this computer holds, shown while no listing has come (listsHeld()).
    QList<NativeSharedLibraryEntry> m_held;
    int m_fetches = 0;
    std::optional<QString> m_openingId;
    std::optional<QString> m_openMessage;

    // Private.
    QList<NativeSharedNotice> m_accessNoticesRead;
    AccessRequests m_accessRequestsRead;
    QSet<QString> m_answeredRequests;
    QSet<QString> m_purged;
    QSet<QString> m_purging;
    std::shared_ptr<NativeLockedIds> m_stillRemoved;
    std::shared_ptr<NativeLockedIds> m_knownNow;
    quint64 m_purgeCount = 0;
    QSet<quint64> m_purges;
    std::function<void(const NativeCollaborationStatus&)> m_onStatus;
    std::unique_ptr<NativeIdentityRequests> m_ownIdentities;
    Dependencies m_dependencies;
    bool m_running = false;
    QList<std::shared_ptr<QPromise<void>>> m_waiters;
    bool m_again = false;
    bool m_stopped = false;
    std::optional<QDateTime> m_lastReturn;
    std::function<void()> m_stopListening;
    std::optional<QString> m_account;
    std::shared_ptr<const NativeIdentityKeyPair> m_identity;
    std::optional<QFuture<std::shared_ptr<const NativeIdentityKeyPair>>> m_opening;
    std::shared_ptr<NativeWrapScheduler> m_scheduler;
    bool m_showing = false;
    QHash<QString, Kept> m_kept;
    std::shared_ptr<NativeLibraryMemberLists> m_memberLists;
};
