// Members' key changes in the state, verifying a member's key, and what follows a member refresh that a
// missing key started.

#include "shared_session/NativeSharedSession.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "shared_session/SessionMemberList.h"

QCoro::Task<void> NativeSharedSession::readKeyChanges()
{
    // Holding the session here keeps it alive across the awaits below, whatever the caller lets go
    // of meanwhile.
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    if (!m_directory)
        co_return;
    auto reading = m_directory->keyChanges();
    const auto changes = co_await reading;
    // A failed read leaves the key changes already shown in place, and a closed session publishes
    // nothing more.
    if (!changes || m_closed)
        co_return;
    setState([&](NativeSharedSessionState& state) { state.keyChanges = *changes; });
}

// True only when the directory, asked again after the marking, answers verified for this very key.
// A failure at any step before that answers false.
QCoro::Task<bool> NativeSharedSession::verifyKey(QString userId, NativeListedKey shown)
{
    const std::shared_ptr<NativeSharedSession> self = shared_from_this();
    if (m_signedOutForGood || !m_directory)
        co_return false;
    const std::shared_ptr<NativeKeyDirectory> directory = m_directory;

    // An older key is never verified.
    auto judging = directory->isOlder(userId, shown.keyId, shown.version);
    const auto older = co_await judging;
    // A judgement that could not be made refuses like a key found older: only a definite no goes
    // on.
    if (!older || *older != NativeOlderJudgement::no)
        co_return false;

    auto looking = directory->lookup(userId, shown);
    const auto standing = co_await looking;
    if (!standing || *standing == NativeKeyStanding::invalid)
        co_return false;
    // A key the directory has not recorded as it now stands is recorded as seen first, with the
    // list as its source, and only then marked verified.
    if (*standing == NativeKeyStanding::firstSeen || *standing == NativeKeyStanding::changed) {
        auto seeing = directory->see(userId, shown, NativeKeySource::list, m_documentId);
        if (!co_await seeing)
            co_return false;
    }
    auto marking = directory->markVerified(userId, shown.keyId);
    if (!co_await marking)
        co_return false;
    auto again = directory->lookup(userId, shown);
    const auto now = co_await again;
    if (!now)
        co_return false;

    auto reading = readKeyChanges();
    co_await reading;
    if (!m_closed && !m_state.stopped) {
        // A member this writer now vouches for may be wrapped to; a key that waited on that may come.
        if (m_scheduler)
            m_scheduler->trigger();
        // The pull was held up by a missing key, so the key is refreshed before pulling again.
        if (m_state.status == NativeSharedSyncStatus::waitingForKey && m_keyHooks.refreshKeyThenPull)
            m_keyHooks.refreshKeyThenPull();
    }
    co_return *now == NativeKeyStanding::verified;
}

void NativeSharedSession::afterLookupRefresh()
{
    if (m_closed)
        return;
    // Without a current list the members already shown stay.
    const QList<NativeSharedMember> members = m_members->current().value_or(m_state.members);
    setState([&](NativeSharedSessionState& state) { state.members = members; });
    // The session is a parameter rather than a capture: parameters live in the coroutine's frame,
    // while captures would end with this lambda when the function returns.
    auto reading = [](std::shared_ptr<NativeSharedSession> session) -> QCoro::Task<void> {
        auto changes = session->readKeyChanges();
        co_await changes;
    };
    reading(shared_from_this());
    if (!m_closed && !m_state.stopped && m_state.status == NativeSharedSyncStatus::waitingForKey && m_keyHooks.pull)
        m_keyHooks.pull();
    if (m_keyHooks.scheduleReconcile)
        m_keyHooks.scheduleReconcile();
}

// The connection ends with `context`, so `changed` is not called after its destruction.
QMetaObject::Connection NativeSharedSession::whenStateChanges(QObject* context, std::function<void()> changed)
{
    return QObject::connect(this, &NativeSharedSession::stateChanged, context,
                            [changed = std::move(changed)] { changed(); });
}
