/*
 * Answers key lookups from the directory and, on a miss, starts a member-list refresh without
 * waiting for it: the caller gets no key this time, and the session is told on the main thread
 * once the refresh succeeds. A set of user and key pairs under a lock stops repeated misses from
 * fetching again.
 */
#include "shared_session/SessionLookups.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "platform/MainThread.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"

SessionLookups::SessionLookups(std::shared_ptr<NativeKeyDirectory> directory, std::shared_ptr<SessionMemberList> list,
                               std::shared_ptr<SessionShared> shared)
    : m_directory(std::move(directory))
    , m_list(std::move(list))
    , m_shared(std::move(shared))
{}

QCoro::Task<std::expected<std::optional<NativeMemberPublicKey>, NativeAnyError>>
SessionLookups::trustedKey(QString userId, QString keyId)
{
    const std::shared_ptr<SessionLookups> self = shared_from_this();
    if (!m_directory)
        co_return std::optional<NativeMemberPublicKey>();
    auto asking = m_directory->trustedKey(userId, keyId);
    const auto key = co_await asking;
    // A directory that cannot answer: no key, and no refresh that would only meet it again.
    if (!key)
        co_return std::optional<NativeMemberPublicKey>();
    if (!*key)
        unexpected(userId, keyId);
    co_return *key;
}

void SessionLookups::unexpected(const QString& userId, const QString& keyId)
{
    // The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would be the
    // same entry.
    const QString pair = userId + QChar(u'\0') + keyId;
    {
        std::lock_guard guard(m_lock);
        if (m_refreshed.contains(pair))
            return;
        m_refreshed.insert(pair);
    }
    // Called with the lock released, because a refresh that fails at once takes the same lock in
    // this call.
    refreshFor(shared_from_this(), pair);
}

QCoro::Task<void> SessionLookups::refreshFor(std::shared_ptr<SessionLookups> self, QString pair)
{
    auto refreshing = self->m_list->refresh();
    const auto members = co_await refreshing;
    if (!members) {
        std::lock_guard guard(self->m_lock);
        self->m_refreshed.remove(pair);
        co_return;
    }
    // The session is looked up on the main thread, and nothing happens if it has gone by then.
    MainThread::post([shared = self->m_shared] {
        if (const std::shared_ptr<NativeSharedSession> session = shared->session())
            session->afterLookupRefresh();
    });
}
