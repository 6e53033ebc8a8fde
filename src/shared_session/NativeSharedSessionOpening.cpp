#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "platform/NativeAnalytics.h"
#include "reporting/analytics/NativeAnalyticsEvents.h"
#include "shared/engine/NativeAnalyticsRefusal.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared_relay/presence/NativePresenceChannel.h"
#include "shared_session/SessionMemberList.h"

QCoro::Task<NativeSharedSession::Result<NativeSharedSessionRef>> NativeSharedSession::open(OpenArguments arguments)
{
    auto asking = arguments.identity();
    const Result<NativeIdentityKeyPair> identity = co_await asking;
    if (!identity)
        co_return std::unexpected(identity.error());
    arguments.parts.identity = std::make_shared<const NativeIdentityKeyPair>(*identity);
    if (!arguments.parts.environment.isActive)
        arguments.parts.environment = NativeSharedSessionEnvironment::system();
    std::shared_ptr<NativeSharedSession> session = make(std::move(arguments.parts));
    session->m_firstPage = std::move(arguments.firstPage);
    auto beginning = session->begin();
    const Result<void> begun = co_await beginning;
    if (!begun)
        co_return std::unexpected(begun.error());
    co_return NativeSharedSessionRef{std::move(session)};
}

QCoro::Task<NativeSharedSession::Result<void>> NativeSharedSession::begin()
{
    // Held for the whole beginning: the caller may drop its reference while this waits.
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();

    auto refreshing = m_members->refresh();
    co_await refreshing;
    const QList<NativeSharedMember> members = m_members->current().value_or(QList<NativeSharedMember>());
    setState([&](NativeSharedSessionState& state) { state.members = members; });

    QList<NativeKeyChange> changes;
    if (m_directory) {
        auto reading = m_directory->keyChanges();
        const auto read = co_await reading;
        if (read)
            changes = *read;
    }
    setState([&](NativeSharedSessionState& state) { state.keyChanges = changes; });

    watchEngine();

    auto opening = m_engine->open();
    const NativeSharedDocumentEngine::Fallible<void> opened = co_await opening;
    // Its first page, if it has not come yet, is late: the opened script shows instead.
    m_firstPage = {};
    if (!opened) {
        stopReadingEvents();
        auto closing = m_engine->close();
        co_await closing;
        letGoOfIdentity();
        m_closed = true;
        co_return std::unexpected(opened.error());
    }

    auto showing = show();
    co_await showing;

    m_stopListening = m_environment.listen ? m_environment.listen(*this) : std::function<void()>();

    if (!m_closed && !m_state.stopped) {
        startNetwork();
        scheduleReconcile();
        if (m_rowAsksRotation)
            rotateSoon();
    }
    co_return {};
}

QCoro::Task<void> NativeSharedSession::show()
{
    const qint64 ticket = ++m_showTicket;
    // The engine's mirrored values stand for a read on its thread: any thread reads them.
    const NativeSharedSyncStatus status = m_engine->status();
    const bool durable = m_engine->durable();
    const bool holdsUnsent = m_engine->holdsUnsent();
    if (ticket <= m_shownTicket || m_closed)
        co_return;
    m_shownTicket = ticket;

    // Only a move into a status the event's vocabulary names is reported: a read-only member's waiting edit
    // has no reason there, and is not reported.
    const std::shared_ptr<NativeAnalytics> analytics = m_analytics.lock();
    if (const auto reason = NativeAnalyticsRefusal::move(m_state.status, status); reason && analytics)
        NativeAnalyticsEvents::sharedSyncRefused(*analytics, *reason);

    setState([&](NativeSharedSessionState& state) {
        state.status = status;
        state.durable = durable;
        state.holdsUnsent = holdsUnsent;
    });

    switch (status) {
    case NativeSharedSyncStatus::removed:
        stop(NativeSharedStop::removed);
        if (!m_awaitingKey)
            co_return;
        break;
    case NativeSharedSyncStatus::waitingForKey:
        m_awaitingKey = true;
        co_return;
    case NativeSharedSyncStatus::opening:
        co_return;
    default:
        if (!m_awaitingKey)
            co_return;
        break;
    }
    if (!m_keyring || !m_keyring->heldCurrent())
        co_return;

    // The key has come: others see the writer again, and the membership record may be put right.
    m_awaitingKey = false;
    if (m_lastPresence && m_presence && m_relay && m_relay->state().isLive() && !m_closed && !m_state.stopped)
        m_presence->update(*m_lastPresence);
    scheduleReconcile();
}
