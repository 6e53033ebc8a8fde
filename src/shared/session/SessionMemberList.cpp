#include "shared/session/SessionMemberList.h"

#include "service/NativeCollaborationAPI.h"

#include <coroutine>
#include <vector>

// The fetch in flight and the callers waiting for its answer. Touched under the list's lock only; the
// waiters resume on the thread that finishes the fetch.
struct SessionMemberList::Flight {
    std::optional<std::expected<QList<NativeSharedMember>, NativeAnyError>> answer;
    std::vector<std::coroutine_handle<>> waiting;
};

SessionMemberList::SessionMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                                     TokenSource token)
    : m_documentId(std::move(documentId)), m_userId(std::move(userId)), m_api(std::move(api)), m_token(std::move(token))
{
}

QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> SessionMemberList::refresh()
{
    std::shared_ptr<Flight> flight;
    bool first = false;
    {
        std::lock_guard guard(m_lock);
        if (!m_inFlight) {
            m_inFlight = std::make_shared<Flight>();
            ++m_count;
            first = true;
        }
        flight = m_inFlight;
    }
    if (!first) {
        struct Wait {
            SessionMemberList& list;
            std::shared_ptr<Flight> flight;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                std::lock_guard guard(list.m_lock);
                if (flight->answer)
                    return false;
                flight->waiting.push_back(handle);
                return true;
            }
            void await_resume() const noexcept {}
        };
        co_await Wait{*this, flight};
        co_return *flight->answer;
    }

    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    auto fetching = fetch();
    std::expected<QList<NativeSharedMember>, NativeAnyError> answer = co_await fetching;
    std::vector<std::coroutine_handle<>> waiting;
    {
        std::lock_guard guard(m_lock);
        if (answer)
            m_current = *answer;
        flight->answer = answer;
        waiting = std::exchange(flight->waiting, {});
        if (m_inFlight == flight)
            m_inFlight.reset();
    }
    for (const std::coroutine_handle<> handle : waiting)
        handle.resume();
    co_return answer;
}

QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> SessionMemberList::fetch()
{
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto fetching = m_api->members(m_documentId, *token);
    co_return co_await fetching;
}

QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> SessionMemberList::role(QString userId)
{
    std::optional<QList<NativeSharedMember>> members = current();
    if (!members) {
        auto refreshing = refresh();
        const auto fetched = co_await refreshing;
        if (!fetched)
            co_return std::unexpected(fetched.error());
        members = *fetched;
    }
    for (const NativeSharedMember& member : std::as_const(*members)) {
        if (const NativeJoinedMember* joined = member.joined(); joined && joined->userId == userId)
            co_return std::optional<NativeSharedRole>(joined->role);
    }
    co_return std::optional<NativeSharedRole>();
}

std::optional<QList<NativeSharedMember>> SessionMemberList::current() const
{
    std::lock_guard guard(m_lock);
    return m_current;
}

int SessionMemberList::count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}
