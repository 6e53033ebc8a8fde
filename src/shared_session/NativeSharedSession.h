#pragma once

#include "cloud/coordinator/CloudSharedEngines.h"
#include "shared_keys/NativeIdentityKeyPair.h"
#include "service/NativeAccessRequest.h"
#include "errors/NativeAnyError.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedSyncError.h"
#include "shared_adapters/binding/NativeSharedEditing.h"
#include "shared_adapters/keys/NativeKeyNoticeSession.h"
#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared/engine/NativeMembershipEdit.h"
#include "shared/engine/NativeSharedProblem.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared_relay/NativeSharedRelay.h"
#include "shared_relay/presence/NativePresence.h"
#include "reporting/analytics/NativeCollisionCounter.h"
#include "shared_session/NativeSharedSessionEnvironment.h"
#include "shared_session/NativeSharedSessionState.h"
#include "shared_session/NativeSignOutParticipant.h"
#include "shared_session/SessionKeyHooks.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class NativeAnalytics;
class NativeCollaborationAPI;
class NativeKeyDirectory;
class NativeTrustedKeyLookup;
class NativeScheduled;
class NativeUnrecordedInvites;
class NativeWrapHoldLog;
class NativeWrapRunQueue;
class NativeWrapScheduler;
class NativePresenceChannel;
class NativeRelayToEngine;
class NativeSharedClock;
class NativeSharedDocumentEngine;
class NativeScheduled;
class NativeSharedKeyring;
class NativeSharedLocalStore;
class NativeSharedMetaUploader;
class NativeWrapScheduler;
class SessionLookups;
struct NativeWrapMembership;
struct NativeWrapRun;
class NativeSupportLog;
class SessionMemberList;
class SessionShared;
class SessionTransport;
struct NativeRewriteCollision;
struct NativeRotationHistory;
struct NativeSharedEngineOptions;

class NativeSharedSession;

// A session as a task yields it (a task's result must not be constructible from a null pointer).
struct NativeSharedSessionRef {
    std::shared_ptr<NativeSharedSession> session;
};

// One open shared script of one signed-in user: its engine, key ring, relay and presence, its member list,
// and the one published state its views observe (stateChanged). Main thread: every operation runs there
// and does nothing once the session is closed; code elsewhere (the engine's options, the key ring's
// hooks, the transport) reaches it only through SessionShared or by posting to the main thread. Whatever
// calls back into the session holds it weakly. Held through std::shared_ptr.
class NativeSharedSession final : public NativePresenceSession,
                                  public CloudSharedSessionControl,
                                  public NativeSharedEditing,
                                  public NativeKeyNoticeSession,
                                  public NativeSignOutParticipant,
                                  public std::enable_shared_from_this<NativeSharedSession> {
    Q_OBJECT

public:
    using TokenSource = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;
    template<typename T> using Result = std::expected<T, NativeAnyError>;

    // What the constructor hands the key ring: its values and the hooks through which it reaches the
    // service, the member list and the script's membership record without holding the session.
    struct KeyringWiring {
        QString documentId;
        QString userId;
        QByteArray ownPublicKey;
        // The identity's key id as base64url without fill characters.
        QString ownKeyId;
        std::shared_ptr<NativeSharedLocalStore> store;
        // Whose keys may seal the script key: the user's key directory.
        std::shared_ptr<NativeTrustedKeyLookup> directory;
        std::shared_ptr<const NativeIdentityKeyPair> identity;
        // The row the first key summary comes from; later ones come from fetchRow.
        NativeSharedLibraryRow firstRow;
        // The role of a key-sealing user; none for a user the member list lacks or when it fails.
        std::function<QCoro::Task<std::optional<NativeSharedRole>>(QString userId)> sealerRole;
        // The script's membership record: a record, no record, or cannot tell (none).
        std::function<QCoro::Task<Result<std::optional<std::optional<NativeSharedMembership>>>>()> membership;
        std::function<QCoro::Task<Result<NativeSharedLibraryRow>>()> fetchRow;
        std::function<QCoro::Task<Result<void>>(QString wrappedKey)> reportUnopenableWrap;
        std::function<QCoro::Task<Result<NativeRotationHistory>>()> rotations;
    };
    // Makes the key ring of a session from its wiring.
    using KeyringMaker = std::function<std::shared_ptr<NativeSharedKeyring>(const KeyringWiring&)>;
    // The member key ring: the application's maker.
    static std::shared_ptr<NativeSharedKeyring> memberKeyring(const KeyringWiring& wiring);

    // What a session is made of; the registry's opener passes the application's.
    struct Parts {
        NativeSharedLibraryRow row;
        QString userId;
        std::shared_ptr<const NativeIdentityKeyPair> identity;
        std::shared_ptr<const NativeCollaborationAPI> api;
        TokenSource token;
        std::shared_ptr<NativeSharedLocalStore> store;
        std::shared_ptr<NativeKeyDirectory> directory;
        std::shared_ptr<NativeSharedClock> clock;
        // None: no relay, whatever the script.
        std::optional<NativeSharedRelay::Connector> relay;
        NativeSharedSessionEnvironment environment;
        // Held weakly: a session made after the application went records nowhere.
        std::weak_ptr<NativeSupportLog> supportLog;
        // Held weakly: a session made or still beginning after the application went captures nothing.
        std::weak_ptr<NativeAnalytics> analytics;
        // Held weakly: a wrap run that ends after the application went reports nowhere.
        std::weak_ptr<NativeWrapHoldLog> holdLog;
        // The run queue the session's key-wraps share with the user's other schedulers (the shared library's);
        // none: one of the session's own.
        std::shared_ptr<NativeWrapRunQueue> wrapRuns;
        // The invites this user sent that the script's membership record could not take yet, shared by the
        // application's sessions, each holding it (a session may outlive the application); none: the session
        // keeps its own.
        std::shared_ptr<NativeUnrecordedInvites> unrecordedInvites;
        // Empty: the member key ring.
        KeyringMaker keyring;
    };

    // ---- state, stops, environment

    // The constructor: wires only. It reads no file, sends no request and starts no task, timer or
    // connection; it cannot fail. open() is how the application makes sessions.
    static std::shared_ptr<NativeSharedSession> make(Parts parts);
    ~NativeSharedSession() override;

    const NativeSharedSessionState& state() const { return m_state; }
    QString documentId() const override { return m_documentId; }
    QString userId() const override { return m_userId; }
    bool isClosed() const override { return m_closed; }
    std::optional<NativeSharedStop> stopped() const override { return m_state.stopped; }
    const std::shared_ptr<NativeSharedDocumentEngine>& engine() const { return m_engine; }
    const std::shared_ptr<NativeSharedKeyring>& keyring() const { return m_keyring; }
    std::shared_ptr<NativeKeyDirectory> directory() const override { return m_directory; }
    const std::shared_ptr<NativeSharedRelay>& relay() const { return m_relay; }
    const std::shared_ptr<NativeRelayToEngine>& bridge() const { return m_bridge; }
    const std::shared_ptr<NativePresenceChannel>& presence() const { return m_presence; }
    const std::shared_ptr<SessionShared>& shared() const { return m_shared; }
    const std::shared_ptr<SessionMemberList>& memberList() const { return m_members; }
    const std::shared_ptr<NativeSharedClock>& clock() const { return m_clock; }
    const std::shared_ptr<const NativeIdentityKeyPair>& identity() const { return m_identity; }
    bool rowAsksRotation() const { return m_rowAsksRotation; }
    const QString& rowSignature() const { return m_rowSignature; }
    bool awaitingKey() const { return m_awaitingKey; }
    // The options the engine was made with (the only place the application makes engine options).
    const NativeSharedEngineOptions& engineOptions() const { return *m_engineOptions; }

    // Drops every reference to the identity key pair this session holds.
    void letGoOfIdentity();
    // "shared_engine." and the problem's word, under which the support log records it.
    static QString logName(const NativeSharedProblem& problem);
    // Whether a script id may use the relay: a lower-case UUID, alone or after "quirewell-".
    static bool isRelayCapable(const QString& documentId);
    // The identity's key id as the key ring is given it.
    static QString base64url(const QByteArray& bytes);
    // The signature of a row's rotation-relevant fields.
    static QString rotationRowSignature(const NativeSharedLibraryRow& row);
    // The relay connector over the service client's base URL, the script and the token source.
    static NativeSharedRelay::Connector urlSessionRelay(const QUrl& baseURL, const QString& documentId,
                                                        TokenSource token);

    // ---- opening and beginning

    // Reads the first page of a session still opening.
    using FirstPageReader = std::function<void(NativeSharedSession& session, const QList<NativeVisibleElement>& lines)>;
    struct OpenArguments {
        // Everything but the identity and the key ring's maker comes to the session as given.
        Parts parts;
        // The user's identity key pair (the application's identity requests).
        std::function<QCoro::Task<Result<NativeIdentityKeyPair>>()> identity;
        // Called on the main thread with the first page of a script opened with nothing of it on this
        // computer, while the opening goes on: what a window shows, taking no typing, until the opened
        // script replaces it. Never called once `open` has answered.
        FirstPageReader firstPage;
    };
    // Gets the identity key pair, makes the session and begins it; a session whose beginning failed has
    // closed itself and is not returned.
    static QCoro::Task<Result<NativeSharedSessionRef>> open(OpenArguments arguments);
    // Loads members, follows engine events, opens the engine, shows its state, then starts the network.
    QCoro::Task<Result<void>> begin();
    // Copies the engine's state into the published state; the newest read wins.
    QCoro::Task<void> show();

    // ---- engine events

    // Handlers hear every engine event on the main thread, in the order they subscribed; the answer
    // unsubscribes (holding the session weakly).
    std::function<void()> subscribe(Handler handler) override;
    QCoro::Task<Outcome> edit(NativeSharedEdit edit) override;
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override;
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override;
    QCoro::Task<Shown> shown() override;
    // The writer's own presence: remembered and sent while the session runs, else dropped.
    void updatePresence(const NativePresence& presence) override;
    QList<NativeSharedMember> members() const override { return m_state.members; }
    QList<NativeRosterPeer> peers() const override { return m_state.peers; }
    // Collision reports: the element ids last reported (none before the first report).
    const std::optional<QSet<qint64>>& collisionsShown() const { return m_collisionsShown.shown; }

    // ---- network, pulls, membership, closing (the rest of this comes with the session's network work)

    void heardFromServer(const NativeSharedSyncError& error);
    void relayFrame(const NativeRelayFrame& frame);
    void relayState(const NativeRelayState& state);
    void relayDropped(std::optional<int> status);
    // The live link left a keep-alive unanswered, or spoke again after that: pull rather than trust it,
    // and keep pulling every few seconds while it stays quiet.
    void relayQuiet();
    void membersChanged();
    QCoro::Task<void> afterRevoked();
    void cameBack(bool reconnect);
    // Stops the network for `reason` and publishes it; the session stays open.
    void stop(NativeSharedStop reason);
    QCoro::Task<Result<void>> fetchRow();
    // Flushes and closes the engine, stops relay and presence; never fails. Later calls wait for the first.
    QCoro::Task<void> close();
    // Returns once the session has closed completely.
    QCoro::Task<void> finishedClosing();
    // The application that made the session goes: the session closes (if it has not) and lets go of the
    // application's objects it was handed (support log, analytics, hold log, unrecorded invites), so that
    // whatever of it is still in flight finds none of them. Main thread; synchronous.
    void leaveApplication();

    // ---- pulls, probe, revocation, resuming; the network's timers and wrap schedulers

    // What a probe found out about the writer's membership.
    enum class ProbeAnswer {
        stillMember,
        sessionStopped,
        undecided
    };
    static constexpr double safetyPullInterval = 180;
    static constexpr double quietPullInterval = 5;
    static constexpr int dropsBeforeProbe = 3;
    static constexpr double firstRevokedWait = 5;
    static constexpr double longestRevokedWait = 60;
    static constexpr double catchUpSpacing = 5;
    static constexpr double closeWaitLimit = 3;

    // Work of the session's membership, key and rotation parts that the network calls by name. An empty
    // hook does nothing (no scheduler is made without makeScheduler).
    struct NetworkHooks {
        std::function<void()> scheduleReconcile;
        std::function<QCoro::Task<void>()> readKeyChanges;
        std::function<void()> rotateSoon;
        std::function<std::shared_ptr<NativeWrapScheduler>()> makeScheduler;
        // Cancels the pending rotation retry and clears it.
        std::function<void()> cancelRotationRetry;
        // Ends when the rotation running now has ended (at once when none runs); taken when closing starts.
        std::function<QCoro::Task<void>()> rotationEnded;
    };
    NetworkHooks& networkHooks() { return m_hooks; }

    // The engine pulls, in a task of its own.
    void pull();
    // The key ring refreshes (whatever it answers), then the engine pulls.
    void refreshKeyThenPull();
    // (Re)arms the pull that runs every 180 s while the relay is live.
    void armSafetyPull();
    // (Re)arms the pull that runs every 5 s while the live relay is quiet.
    void armQuietPull();
    // Asks the service for the script's row: is the writer still a member?
    QCoro::Task<ProbeAnswer> probe();
    // Restarts a session stopped for `from`, unless it was closed or signed out for good.
    void resume(NativeSharedStop from);
    // The coordinator's calls: the same account signed in again, collaboration came back, the library changed.
    void resume() override;
    void restartAfterCollaborationOff() override;
    void libraryChanged() override;
    // True when `task` ended within `limit` seconds (never when the limit is 0 or less); never cancels it.
    QCoro::Task<bool> bounded(QCoro::Task<void> task, double limit);

    int noAnswer() const { return m_noAnswer; }
    bool isProbing() const { return m_probing; }
    double revokedWait() const { return m_revokedWait; }
    bool safetyPullArmed() const { return m_safetyTimer != nullptr; }
    bool revokedRecheckArmed() const { return m_revokedTimer != nullptr; }
    const std::shared_ptr<NativeWrapScheduler>& scheduler() const { return m_scheduler; }
    // Where the session and its window's editor keep their failures; none: nowhere.
    const std::weak_ptr<NativeSupportLog>& supportLog() const { return m_supportLog; }
    const QList<std::shared_ptr<NativeWrapScheduler>>& schedulers() const { return m_schedulers; }
    // ---- window: a reopen asked of the session (after a sign-in) is its window's to run
    void reopen() override;
    void setReopen(std::function<void()> reopen) { m_reopen = std::move(reopen); }
    // ---- membership operations and reconciliation
    // The service's call first (its failure is thrown, nothing else happens), then the membership record
    // when this session may write it, then the member list. Nothing after the call fails.
    QCoro::Task<Result<void>> invite(QStringList emails, NativeInviteRole role);
    QCoro::Task<Result<void>> changeRole(QString userId, NativeInviteRole role);
    QCoro::Task<Result<void>> remove(QString userId);
    QCoro::Task<Result<void>> cancelInvite(QString email);
    QCoro::Task<Result<void>> transferRoot(QString userId);
    QCoro::Task<Result<void>> trashForEveryone();
    QCoro::Task<Result<QList<NativeAccessRequest>>> accessRequests();
    // Approving records the person as an invited editor, kept by the service, before the service hears it.
    QCoro::Task<Result<void>> answer(NativeAccessRequest request, bool approve);
    // Asks for a reconciliation of the record with the service's list; requests during a pass make one more.
    void scheduleReconcile();
    bool reconciling() const { return m_reconciling; }
    // Reconciliation passes run so far, for tests.
    qint64 reconcilePasses() const { return m_reconcilePasses; }
    // ---- key rotation, key wraps, key changes, leaving and signing out

    // Starts a rotation of the script key when the row asks for one and this writer may make it.
    void rotateSoon();
    // Ends once no rotation runs (at once when none does); for closing.
    QCoro::Task<void> rotationEnded();
    // The pending rotation retry, if any, never fires.
    void cancelRotationRetry();
    // The uploader of the script's sealed title, pages and words, for a window's binding.
    std::shared_ptr<NativeSharedMetaUploader> metaUploader();
    // What a key-wrap run is told of a script's membership record: only this session's script is read.
    static QCoro::Task<std::expected<NativeWrapMembership, NativeAnyError>>
    wrapMembership(std::shared_ptr<SessionShared> shared, QString documentId, QString asked);
    // Takes one finished key-wrap run into the state.
    void wrapsRan(const NativeWrapRun& run);
    // Copies the key directory's unverified key changes into the state.
    QCoro::Task<void> readKeyChanges() override;
    // Marks a member's listed key verified; whether it now stands verified.
    QCoro::Task<bool> verifyKey(QString userId, NativeListedKey shown);
    // After a member refresh that a missing key started.
    void afterLookupRefresh();
    QList<NativeKeyChange> keyChanges() const override { return m_state.keyChanges; }
    bool signedOutForGood() const override { return m_signedOutForGood; }
    QMetaObject::Connection whenStateChanges(QObject* context, std::function<void()> changed) override;
    // Whether leaving now would lose changes the service never got.
    QCoro::Task<bool> unsentBeforeLeaving();
    // Leaves the script for good: the departure recorded and sent unless discarded, the removal asked
    // of the service, then the session closed and the script's local data deleted. On failure the
    // record is put back and the session stays open.
    QCoro::Task<Result<void>> leave(bool discardingUnsent);
    // Ends the session's part for sign-out within 5 s; never fails.
    QCoro::Task<void> signOut() override;
    QString signOutUserId() const override { return m_userId; }
    QCoro::Task<void> flushHeld() override { co_return; }
    const std::shared_ptr<SessionLookups>& lookups() const { return m_lookups; }
    bool isRotating() const { return m_rotating; }
    double rotationRetryWait() const { return m_rotationRetryWait; }
    const std::optional<QString>& refusedFor() const { return m_refusedFor; }
    // The work of other parts these operations call on.
    SessionKeyHooks& keyHooks() { return m_keyHooks; }

private:
    struct Closing;

    explicit NativeSharedSession(Parts& parts);
    void wire(Parts& parts);
    void setState(const std::function<void(NativeSharedSessionState&)>& change);
    void startNetwork();
    void stopNetwork();
    void watchEngine();
    QCoro::Task<void> heard(NativeSharedEngineEvent event);
    void stopReadingEvents();
    struct EventQueue;
    static QCoro::Task<void> readEvents(std::weak_ptr<NativeSharedSession> weak, std::shared_ptr<EventQueue> queue);
    void countCollisions(const QList<NativeRewriteCollision>& collisions);
    void showRelay();
    std::shared_ptr<NativeWrapScheduler> makeScheduler();
    static QCoro::Task<void> rotation(std::weak_ptr<NativeSharedSession> weak,
                                      std::shared_ptr<NativeSharedDocumentEngine> engine, QString documentId,
                                      QString userId, std::shared_ptr<const NativeIdentityKeyPair> identity,
                                      std::shared_ptr<NativeKeyDirectory> directory,
                                      std::shared_ptr<SessionMemberList> members,
                                      std::shared_ptr<NativeSharedLocalStore> store, QString signature);
    static QCoro::Task<void> closeInBackground(std::shared_ptr<NativeSharedDocumentEngine> engine, bool flush,
                                               bool closeEngine, std::optional<QCoro::Task<void>> rotation,
                                               QList<std::shared_ptr<NativeWrapScheduler>> schedulers,
                                               std::shared_ptr<NativeSharedKeyring> keyring,
                                               std::shared_ptr<SessionShared> shared, std::shared_ptr<Closing> work);

    // The state, in the order of the constructor's table.
    NativeSharedSessionState m_state;
    QString m_documentId;
    QString m_userId;
    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
    std::shared_ptr<NativeKeyDirectory> m_directory;
    std::shared_ptr<NativeSharedKeyring> m_keyring;
    std::shared_ptr<const NativeIdentityKeyPair> m_identity;
    std::shared_ptr<NativeSharedRelay> m_relay;
    std::shared_ptr<const NativeCollaborationAPI> m_api;
    TokenSource m_token;
    std::shared_ptr<NativeSharedLocalStore> m_store;
    std::shared_ptr<NativeSharedClock> m_clock;
    NativeSharedSessionEnvironment m_environment;
    std::weak_ptr<NativeSupportLog> m_supportLog;
    std::weak_ptr<NativeWrapHoldLog> m_holdLog;
    std::shared_ptr<NativeWrapRunQueue> m_wrapRuns;
    std::shared_ptr<NativeUnrecordedInvites> m_unrecorded;
    std::shared_ptr<SessionShared> m_shared;
    std::shared_ptr<SessionMemberList> m_members;
    std::shared_ptr<NativeRelayToEngine> m_bridge;
    std::shared_ptr<NativePresenceChannel> m_presence;
    std::unique_ptr<NativeSharedEngineOptions> m_engineOptions;
    std::function<void()> m_stopListening;
    // The opening's first-page reader, let go once the opening is done.
    FirstPageReader m_firstPage;
    std::map<qint64, Handler> m_listeners;
    qint64 m_nextListener = 0;
    bool m_closed = false;
    bool m_closing = false;
    bool m_signedOutForGood = false;
    bool m_probing = false;
    bool m_awaitingKey = false;
    int m_noAnswer = 0;
    qint64 m_rowFetches = 0;
    qint64 m_showTicket = 0;
    qint64 m_shownTicket = 0;
    std::optional<NativePresence> m_lastPresence;
    bool m_rowAsksRotation = false;
    QString m_rowSignature;
    std::weak_ptr<NativeAnalytics> m_analytics;
    NativeCollisionCounter m_collisionsShown;
    // Engine events waiting for the reader, oldest first; the reader handles one at a time.
    std::shared_ptr<EventQueue> m_events;
    // The close in flight and its background work, which callers of close() and finishedClosing() wait for.
    std::shared_ptr<Closing> m_closeWork;

    // ---- the network's timers, wrap schedulers, catch-up and revocation re-checks
    // Schedules `action` on the session clock; it runs on the main thread only while `timer` still holds
    // this very handle (a timer cancelled or replaced meanwhile does nothing), and clears `timer` first.
    std::shared_ptr<NativeScheduled> later(double seconds, std::shared_ptr<NativeScheduled> NativeSharedSession::*timer,
                                           std::function<void(NativeSharedSession&)> action);
    std::shared_ptr<NativeScheduled> m_safetyTimer;
    std::shared_ptr<NativeScheduled> m_quietTimer;
    std::shared_ptr<NativeScheduled> m_revokedTimer;
    double m_revokedWait = 0;
    std::optional<QDateTime> m_lastActivationPull;
    std::optional<QDateTime> m_lastReconnect;
    std::shared_ptr<NativeWrapScheduler> m_scheduler;
    QList<std::shared_ptr<NativeWrapScheduler>> m_schedulers;
    NetworkHooks m_hooks;
    // The bound window's reopen.
    std::function<void()> m_reopen;
    // ---- membership operations and reconciliation
    friend struct SessionMembershipProbe;
    QCoro::Task<bool> canRecord();
    QCoro::Task<bool> record(NativeMembershipEdit edit);
    QCoro::Task<bool> recordKept(NativeMembershipEdit edit);
    // record() when canRecord() allows; the outcome is left to reconciliation.
    QCoro::Task<void> recordIfAllowed(NativeMembershipEdit edit);
    QCoro::Task<void> refreshMembers();
    std::optional<QString> listedEmail(const QString& userId) const;
    // Records the writer's own departure when it may; what puts the record back when it did, else nothing.
    QCoro::Task<std::function<QCoro::Task<void>()>> recordLeaving();
    QCoro::Task<void> reconcile();
    static QCoro::Task<void> reconcileLoop(std::shared_ptr<NativeSharedSession> self);
    void logClaimedTwice(const NativeMembershipPlan& plan);
    // Stand-ins until the wrap scheduler and the key-change reads come: `trigger()` on the current wrap
    // scheduler, and re-reading the members' key changes. Empty: nothing.
    std::function<void()> m_triggerWraps;
    std::function<QCoro::Task<void>()> m_readKeyChanges;
    bool m_reconciling = false;
    bool m_reconcileAgain = false;
    qint64 m_reconcilePasses = 0;
    // Key rotation, key wraps and key lookups.
    bool m_rotating = false;
    bool m_rotateAgain = false;
    std::shared_ptr<NativeScheduled> m_rotationRetry;
    double m_rotationRetryWait = 30;
    std::optional<QString> m_refusedFor;
    std::vector<std::coroutine_handle<>> m_rotationWaiters;
    std::shared_ptr<SessionLookups> m_lookups;
    SessionKeyHooks m_keyHooks;
};
