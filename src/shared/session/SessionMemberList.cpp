/*
 * Keeps the latest member list of one shared document and lets concurrent refreshes share a single
 * fetch. The first caller of refresh creates the flight and fetches; later callers wait on that
 * flight and get the same answer, error included. A fetched list is kept only after its members'
 * identity keys have been reported to the directory. The lock guards the list, the count and the
 * flight, and is not held across an await of a fetch.
 */
#include "shared/session/SessionMemberList.h"

#include "crypto/shared/keys/NativeKeyDirectory.h"
#include "service/NativeCollaborationAPI.h"

#include <coroutine>
#include <vector>

// The fetch in flight and the callers waiting for its answer. Touched under the list's lock only; the
// waiters resume on the thread that finishes the fetch.
struct SessionMemberList::Flight {
    // Empty while the fetch runs, then set once; waiters read it after they resume.
    std::optional<std::expected<QList<NativeSharedMember>, NativeAnyError>> answer;
    std::vector<std::coroutine_handle<>> waiting;
};

SessionMemberList::SessionMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                                     TokenSource token, std::shared_ptr<NativeKeyDirectory> directory)
    : m_documentId(std::move(documentId))
    , m_userId(std::move(userId))
    , m_api(std::move(api))
    , m_token(std::move(token))
    , m_directory(std::move(directory))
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
            // Counts fetches started, not calls: three overlapping refreshes add one.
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
                // The fetch may have finished since the flight was picked up. Checked under the
                // same lock that sets the answer, so no waiter is added after the waiters were
                // collected; false resumes at once.
                if (flight->answer)
                    return false;
                flight->waiting.push_back(handle);
                return true;
            }
            void await_resume() const noexcept {}
        };
        // Named, not a temporary of the co_await: GCC 12 destroys such a temporary twice, and this one holds
        // the flight.
        Wait wait{*this, flight};
        co_await wait;
        co_return *flight->answer;
    }

    // Keeps the list alive until the waiters are resumed, even if the caller drops it during the
    // fetch.
    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    auto fetching = fetch();
    std::expected<QList<NativeSharedMember>, NativeAnyError> answer = co_await fetching;
    std::vector<std::coroutine_handle<>> waiting;
    {
        std::lock_guard guard(m_lock);
        // A failed fetch leaves the earlier list in place.
        if (answer)
            m_current = *answer;
        flight->answer = answer;
        waiting = std::exchange(flight->waiting, {});
        // Cleared before the waiters resume, so a refresh made by one of them starts a new fetch.
        if (m_inFlight == flight)
            m_inFlight.reset();
    }
    // Resumed outside the lock, because a waiter may go straight on to code that takes it.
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
    auto members = co_await fetching;
    if (!members)
        co_return members;
    // A list whose keys could not be reported is not kept.
    auto seeing = see(*members);
    if (const auto seen = co_await seeing; !seen)
        co_return std::unexpected(seen.error());
    co_return members;
}

QCoro::Task<std::expected<void, NativeAnyError>> SessionMemberList::see(QList<NativeSharedMember> members)
{
    if (!m_directory)
        co_return {};
    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    // Skips members who have not joined, the user's own entry and members without a key. The first
    // failure ends the reporting.
    for (const NativeSharedMember& member : std::as_const(members)) {
        const NativeJoinedMember* joined = member.joined();
        if (!joined || joined->userId == m_userId || !joined->identityKey)
            continue;
        auto seeing = m_directory->see(joined->userId, *joined->identityKey, NativeKeySource::list, m_documentId);
        if (const auto seen = co_await seeing; !seen)
            co_return std::unexpected(seen.error());
    }
    co_return {};
}

void SessionMemberList::take(QList<NativeSharedMember> members)
{
    // The list and members are parameters, which are copied into the coroutine frame; captures
    // would end with this closure when take returns.
    auto report = [](std::shared_ptr<SessionMemberList> list, QList<NativeSharedMember> members) -> QCoro::Task<void> {
        auto seeing = list->see(std::move(members));
        co_await seeing;
    };
    report(shared_from_this(), members);
    std::lock_guard guard(m_lock);
    m_current = std::move(members);
}

QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> SessionMemberList::role(QString userId)
{
    // A kept list with no members still counts as known and causes no fetch.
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
    // Nobody joined under this id: a success without a role, unlike the error above.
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
