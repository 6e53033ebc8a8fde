/*
 * Builds a shared session and connects the parts it runs on, with a few helpers for names, ids and
 * row comparison. make() constructs the object and then calls wire(), which creates the parts in
 * dependency order, since later ones take earlier ones as arguments. Callbacks reach the session
 * through a weak pointer or through the shared record, and do nothing once it is gone. Reports
 * from the transport and the engine's log are posted to the main thread before they touch the
 * session, whose visible state changes through setState().
 */
#include "shared_session/NativeSharedSession.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "shared_keys/NativeWrapRunQueue.h"
#include "shared_keys/NativeWrapScheduler.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared_relay/NativeRelayEngine.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "shared_relay/NativeURLSessionRelaySocket.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/SessionHooks.h"
#include "shared_session/SessionLookups.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionTransport.h"

#include "platform/MainThread.h"
#include "platform/NativeSharedClock.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// A sealer the member list gives no role may be one it does not know yet: the list is refreshed once.
QCoro::Task<std::optional<NativeSharedRole>>
roleOrRefresh(std::function<QCoro::Task<std::optional<NativeSharedRole>>(QString)> role,
              std::shared_ptr<SessionLookups> lookups, QString sealer)
{
    auto asking = role(sealer);
    const std::optional<NativeSharedRole> found = co_await asking;
    // The refresh is not awaited, so this caller still gets no role. Only a later question about
    // the same sealer can profit from the refreshed list.
    if (!found)
        lookups->unexpected(sealer, QString());
    co_return found;
}

} // namespace

// Construction takes two steps because wire() uses weak_from_this() and shared_from_this(), which
// work only once a shared_ptr owns the object. Calling wire() from the constructor would leave
// every hook with an empty weak pointer and make shared_from_this() throw.
std::shared_ptr<NativeSharedSession> NativeSharedSession::make(Parts parts)
{
    std::shared_ptr<NativeSharedSession> session(new NativeSharedSession(parts));
    session->wire(parts);
    return session;
}

// Copies what the session keeps from its parts and takes its first state from the library row, so
// access, role and permission can be read before anything is fetched. A missing run queue or list
// of unrecorded invites is replaced by one of the session's own, so both pointers are set from
// here on.
NativeSharedSession::NativeSharedSession(Parts& parts)
    : m_documentId(parts.row.id)
    , m_userId(parts.userId)
    , m_identity(parts.identity)
    , m_api(parts.api)
    , m_token(parts.token)
    , m_store(parts.store)
    , m_clock(parts.clock)
    , m_environment(parts.environment)
    , m_supportLog(parts.supportLog)
    , m_holdLog(parts.holdLog)
    , m_wrapRuns(parts.wrapRuns ? parts.wrapRuns : std::make_shared<NativeWrapRunQueue>())
    , m_unrecorded(parts.unrecordedInvites ? parts.unrecordedInvites : std::make_shared<NativeUnrecordedInvites>())
{
    m_directory = parts.directory;
    const NativeSharedLibraryRow& row = parts.row;
    m_state.access = row.access;
    m_state.role = row.role;
    m_state.listenAndAnalysisAllowed = row.listenAndAnalysisAllowed;
    m_rowAsksRotation = row.rotationRequired;
    // Kept beside the rotation flag as a compact record of the row the session started from.
    m_rowSignature = rotationRowSignature(row);
    m_analytics = parts.analytics;
}

NativeSharedSession::~NativeSharedSession()
{
    // The event reader finds the session gone and ends.
    stopReadingEvents();
}

// The constructor's wiring, in order: shared record, member list, key ring, transport, engine, relay and
// bridge. Every hook holds only what it names, and the session only weakly.
void NativeSharedSession::wire(Parts& parts)
{
    const NativeSharedLibraryRow& row = parts.row;
    const std::weak_ptr<NativeSharedSession> weak = weak_from_this();

    m_shared = std::make_shared<SessionShared>(row.access);
    // The session's parts call each other through these hooks, so tests may put their own in.
    const auto call = [weak](void (NativeSharedSession::*operation)()) {
        // Turns a member function into a hook that is harmless after the session's end. The lock
        // also keeps the session alive until the called operation returns.
        return [weak, operation] {
            if (const auto self = weak.lock())
                (self.get()->*operation)();
        };
    };
    m_hooks.scheduleReconcile = call(&NativeSharedSession::scheduleReconcile);
    m_hooks.rotateSoon = call(&NativeSharedSession::rotateSoon);
    m_hooks.cancelRotationRetry = call(&NativeSharedSession::cancelRotationRetry);
    // Answers null once the session is gone, so whoever uses this hook has to test the result.
    m_hooks.makeScheduler = [weak]() -> std::shared_ptr<NativeWrapScheduler> {
        const auto self = weak.lock();
        return self ? self->makeScheduler() : nullptr;
    };
    m_hooks.readKeyChanges = [weak]() -> QCoro::Task<void> {
        // The strong pointer lives in the coroutine across the co_await, so the session cannot be
        // destroyed halfway through the reading. The rotationEnded hook below relies on the same
        // thing.
        if (const auto self = weak.lock()) {
            auto reading = self->readKeyChanges();
            co_await reading;
        }
    };
    m_hooks.rotationEnded = [weak]() -> QCoro::Task<void> {
        if (const auto self = weak.lock()) {
            auto ending = self->rotationEnded();
            co_await ending;
        }
    };
    m_triggerWraps = [weak] {
        // The scheduler is looked up at each call, not captured, because it need not exist yet
        // when this hook is made. A trigger without a scheduler is simply dropped.
        if (const auto self = weak.lock(); self && self->m_scheduler)
            self->m_scheduler->trigger();
    };
    // This is a copy, as is the scheduleReconcile hook below: replacing the entry in m_hooks later
    // does not change either of them.
    m_readKeyChanges = m_hooks.readKeyChanges;
    m_keyHooks.pull = call(&NativeSharedSession::pull);
    m_keyHooks.refreshKeyThenPull = call(&NativeSharedSession::refreshKeyThenPull);
    m_keyHooks.scheduleReconcile = m_hooks.scheduleReconcile;
    // Hands back the function that restores what recordLeaving() recorded. With the session gone
    // the result is an empty function, which must be tested before it is called.
    m_keyHooks.recordLeaving = [weak]() -> QCoro::Task<std::function<QCoro::Task<void>()>> {
        const auto self = weak.lock();
        if (!self)
            co_return std::function<QCoro::Task<void>()>();
        auto recording = self->recordLeaving();
        std::function<QCoro::Task<void>()> restore = co_await recording;
        co_return restore;
    };
    // The list goes with the hook, which may outlive the session and the application.
    m_keyHooks.forgetUnrecordedInvites = [unrecorded = m_unrecorded](const QString& userId) {
        unrecorded->forget(userId);
    };
    m_members = std::make_shared<SessionMemberList>(m_documentId, m_userId, m_api, m_token, m_directory);

    // The key ring asks the lookups, which refresh the member list once when a key is missing.
    m_lookups = std::make_shared<SessionLookups>(m_directory, m_members, m_shared);
    KeyringWiring wiring =
        SessionHooks::keyringWiring(row, m_userId, m_identity, m_store, m_lookups, m_api, m_token, m_members, m_shared);
    // The capture copies the original sealerRole before the assignment replaces it, so the new
    // function calls the old one and not itself. It has to be in place before the key ring is made
    // from this wiring, whichever maker is used.
    wiring.sealerRole = [role = wiring.sealerRole, lookups = m_lookups](QString sealer) {
        return roleOrRefresh(role, lookups, std::move(sealer));
    };
    m_keyring = parts.keyring ? parts.keyring(wiring) : memberKeyring(wiring);
    m_shared->setKeyring(m_keyring);

    const std::shared_ptr<SessionShared> shared = m_shared;
    // The error arrives by reference but is captured by value, so it is still valid when the
    // posted function runs later on the main thread.
    auto transport = std::make_shared<SessionTransport>(
        std::make_shared<NativeSharedHTTPTransport>(m_api, m_token), [shared](const NativeSharedSyncError& error) {
            // Any thread: the report travels to the main thread and finds the session there, if any.
            MainThread::post([shared, error] {
                if (const std::shared_ptr<NativeSharedSession> session = shared->session())
                    session->heardFromServer(error);
            });
        });

    m_engineOptions = std::make_unique<NativeSharedEngineOptions>();
    NativeSharedEngineOptions& options = *m_engineOptions;
    options.documentId = m_documentId;
    options.userId = m_userId;
    // Access is read from the shared record at each call instead of being copied from the row, so
    // the engine sees a change made after it was built.
    options.access = [shared] { return shared->currentAccess(); };
    options.transport = transport;
    options.keyring = m_keyring;
    options.store = m_store;
    options.clock = m_clock;
    options.actor = std::nullopt;
    options.uploadDelay = 0.3;
    options.recordSaveDelay = 2.0;
    options.compaction = NativeCompactionPolicy{500, 4 * 1'048'576};
    m_shared->setSupportLog(m_supportLog);
    // Only the fixed name of the problem and a time go into the record, not the problem's other
    // contents. Without a clock the time comes from the system, in UTC.
    options.log = [clock = m_clock, shared](const NativeSharedProblem& problem) {
        shared->record(logName(problem), clock ? clock->now() : QDateTime::currentDateTimeUtc());
        // The writer is told, in the script's window, that this computer's copy was set aside.
        if (problem.kind == NativeSharedProblem::Kind::recordSetAside) {
            MainThread::post([shared] {
                if (const std::shared_ptr<NativeSharedSession> session = shared->session())
                    session->setState([](NativeSharedSessionState& state) { state.recordSetAside = true; });
            });
        }
    };
    // The options are complete before this line, with the transport, the key ring and the log hook
    // already in them. The relay's bridge further down needs the finished engine.
    m_engine = NativeSharedDocumentEngine::make(options);
    m_shared->setEngine(m_engine);
    m_shared->setSession(shared_from_this());

    // The relay needs a connector that is present and callable, and a document id of the accepted
    // form. Otherwise m_relay and m_bridge stay unset, so code that uses them must allow for that.
    if (parts.relay && *parts.relay && isRelayCapable(m_documentId)) {
        m_relay = NativeSharedRelay::make(
            m_documentId, *parts.relay, *m_clock,
            [weak](const NativeRelayFrame& frame) {
                if (const auto session = weak.lock())
                    session->relayFrame(frame);
            },
            [weak](const NativeRelayState& state) {
                if (const auto session = weak.lock())
                    session->relayState(state);
            },
            [weak](std::optional<int> status) {
                if (const auto session = weak.lock())
                    session->relayDropped(status);
            });
        m_bridge = NativeRelayToEngine::make(
            NativeRelayEngine::of(m_engine), m_relay,
            [weak] {
                if (const auto session = weak.lock())
                    session->membersChanged();
            },
            [weak] {
                if (const auto session = weak.lock()) {
                    // The session is passed as a parameter because a coroutine copies its
                    // parameters into its own frame, while captures would vanish with this local
                    // lambda. The task is not awaited: it runs on by itself and holds the session
                    // until afterRevoked() has finished.
                    auto revoked = [](std::shared_ptr<NativeSharedSession> held) -> QCoro::Task<void> {
                        auto after = held->afterRevoked();
                        co_await after;
                    };
                    revoked(session);
                }
            });
        m_relay->setQuietHandler([weak] {
            if (const auto session = weak.lock())
                session->relayQuiet();
        });
    }
}

// Applies the change to a copy and signals only if the result differs, so setting recordSetAside
// twice emits stateChanged once. The new state is stored before the signal, so a slot that reads
// the session sees the new values.
void NativeSharedSession::setState(const std::function<void(NativeSharedSessionState&)>& change)
{
    NativeSharedSessionState next = m_state;
    change(next);
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Makes the default key ring, used when the parts bring no maker of their own. The sealerRole it
// receives from wire() is already the wrapped one, so an unknown sealer also leads to a refresh
// here.
std::shared_ptr<NativeSharedKeyring> NativeSharedSession::memberKeyring(const KeyringWiring& wiring)
{
    NativeMemberKeyring::Parts parts;
    parts.documentId = wiring.documentId;
    parts.userId = wiring.userId;
    parts.identity = wiring.identity;
    parts.store = wiring.store;
    parts.directory = wiring.directory;
    parts.sealerRole =
        [role = wiring.sealerRole](QString userId) -> NativeMemberKeyring::Task<std::optional<NativeSharedRole>> {
        auto asking = role(std::move(userId));
        co_return co_await asking;
    };
    parts.membership = wiring.membership;
    parts.summary = NativeMemberKeyring::summaries(wiring.firstRow, wiring.documentId, wiring.fetchRow);
    parts.reportUnopenableWrap = wiring.reportUnopenableWrap;
    parts.rotations = wiring.rotations;
    return NativeMemberKeyring::make(std::move(parts));
}

void NativeSharedSession::letGoOfIdentity()
{
    // The key ring's lock first, then the shared record's: never both at once.
    if (const auto members = std::dynamic_pointer_cast<NativeMemberKeyring>(m_keyring))
        members->letGoOfIdentity();
    m_shared->setHeldIdentity(false);
    m_identity.reset();
}

// Maps a problem's kind to a stable word for the support log: batchSkipped becomes
// "shared_engine.batch_skipped". A new kind needs a case of its own, because a value that matches
// none keeps the starting word and would be logged as a failed upload.
QString NativeSharedSession::logName(const NativeSharedProblem& problem)
{
    using Kind = NativeSharedProblem::Kind;
    const char* word = "upload_failed";
    switch (problem.kind) {
    case Kind::batchSkipped:
        word = "batch_skipped";
        break;
    case Kind::settleFailed:
        word = "settle_failed";
        break;
    case Kind::collisionSearchFailed:
        word = "collision_search_failed";
        break;
    case Kind::batchConflict:
        word = "batch_conflict";
        break;
    case Kind::changeTooLarge:
        word = "change_too_large";
        break;
    case Kind::snapshotTooLarge:
        word = "snapshot_too_large";
        break;
    case Kind::snapshotSelfCheckFailed:
        word = "snapshot_self_check_failed";
        break;
    case Kind::snapshotRepaired:
        word = "snapshot_repaired";
        break;
    case Kind::outboxEntryUnopenable:
        word = "outbox_entry_unopenable";
        break;
    case Kind::uploadFailed:
        word = "upload_failed";
        break;
    case Kind::tooLargeChangeStuck:
        word = "too_large_change_stuck";
        break;
    case Kind::compactionFailed:
        word = "compaction_failed";
        break;
    case Kind::batchRefused:
        word = "batch_refused";
        break;
    case Kind::editFailed:
        word = "edit_failed";
        break;
    case Kind::rotationFailed:
        word = "rotation_failed";
        break;
    case Kind::libraryRecovered:
        word = "library_recovered";
        break;
    case Kind::libraryFailed:
        word = "library_failed";
        break;
    case Kind::recordSetAside:
        word = "record_set_aside";
        break;
    }
    return QStringLiteral("shared_engine.") + QLatin1String(word);
}

// Accepts a lower-case UUID, alone or after one leading prefix. For example, a 46-character id
// that starts with the 10-character prefix leaves 36 characters to match. Capital hex digits, a
// repeated prefix or any extra text fail, and wire() then sets up no relay.
bool NativeSharedSession::isRelayCapable(const QString& documentId)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    static const QString prefix = QStringLiteral("quirewell-");
    const QString rest = documentId.startsWith(prefix) ? documentId.mid(prefix.size()) : documentId;
    return uuid.match(rest).hasMatch();
}

// Encodes bytes with the URL alphabet and without padding: FB FF, which is "+/8=" in plain Base64,
// becomes "-_8". A decoder must therefore accept input without trailing equals signs.
QString NativeSharedSession::base64url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Joins the five fields in a fixed order, so a row at generation 3 that is neither deleted nor due
// for rotation gives "3|role|access||false", with its own role and access in place. A missing
// deletion date leaves an empty field, which keeps the others in position. A change in any other
// field, such as listenAndAnalysisAllowed, does not alter the signature.
QString NativeSharedSession::rotationRowSignature(const NativeSharedLibraryRow& row)
{
    // The role and access as the service spells them.
    return QStringList{QString::number(row.generation), rawValue(row.role), rawValue(row.access),
                       row.deletedAt.value_or(QString()),
                       row.rotationRequired ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('|'));
}

// Passes on the token source, not a token, so that a token can be read when it is needed instead
// of being fixed here.
NativeSharedRelay::Connector NativeSharedSession::urlSessionRelay(const QUrl& baseURL, const QString& documentId,
                                                                  TokenSource token)
{
    return NativeURLSessionRelaySocket::connector(baseURL, documentId, std::move(token));
}
