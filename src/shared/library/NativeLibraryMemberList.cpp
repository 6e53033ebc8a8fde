/*
 * Fetches a shared document's member list and keeps the last good answer for callers that need it
 * at once. Calls to refresh() that overlap share one fetch: the first caller runs it, and the
 * others suspend until it hands them the answer. Before a list is accepted, fetch() shows the
 * other members' identity keys to the key directory, so a key the directory refuses fails the
 * refresh. The lock guards the kept list, the counter and the flight, and is not held while a
 * fetch is awaited.
 */
#include "shared/library/NativeLibraryMemberList.h"

#include "crypto/shared/keys/NativeKeyDirectory.h"
#include "service/NativeCollaborationAPI.h"

#include <QCoro/QCoroThread>
#include <QThread>

#include <coroutine>
#include <vector>

// The fetch in flight and the callers waiting for it; touched under the list's lock only.
struct NativeLibraryMemberList::Flight {
    int id = 0;
    // Empty while the fetch runs. It is set once, under the lock, and not changed afterwards, so
    // waiters may read it without the lock once they go on.
    std::optional<Members> answer;
    std::vector<std::coroutine_handle<>> waiting;
};

NativeLibraryMemberList::NativeLibraryMemberList(QString documentId, QString userId,
                                                 std::shared_ptr<const NativeCollaborationAPI> api,
                                                 NativeLibraryToken token, std::shared_ptr<NativeKeyDirectory> directory)
    : m_documentId(std::move(documentId))
    , m_userId(std::move(userId))
    , m_api(std::move(api))
    , m_token(std::move(token))
    , m_directory(std::move(directory))
{
}

QCoro::Task<NativeLibraryMemberList::Members> NativeLibraryMemberList::refresh()
{
    // Keeps the list alive while this coroutine is suspended, even if the caller lets go of it.
    // The list must therefore be owned by a shared pointer.
    const std::shared_ptr<NativeLibraryMemberList> self = shared_from_this();
    std::shared_ptr<Flight> flight;
    bool first = false;
    {
        std::lock_guard guard(m_lock);
        if (!m_inFlight) {
            m_inFlight = std::make_shared<Flight>();
            m_inFlight->id = ++m_count;
            first = true;
        }
        flight = m_inFlight;
    }
    if (!first) {
        struct Wait {
            NativeLibraryMemberList& list;
            std::shared_ptr<Flight> flight;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                // Looking for the answer and joining the queue happen under one lock, the same one
                // the answer is set under. Without it, a caller could queue just after the waiters
                // were taken and never be resumed. Returning false goes on at once without
                // suspending.
                std::lock_guard guard(list.m_lock);
                if (flight->answer)
                    return false;
                flight->waiting.push_back(handle);
                return true;
            }
            void await_resume() const noexcept {}
        };
        QThread* const mine = QThread::currentThread();
        co_await Wait{*this, flight};
        // The fetch may end on another thread: each caller goes on on its own.
        if (QThread::currentThread() != mine)
            co_await QCoro::moveToThread(mine);
        Members shared = *flight->answer; // every waiter gets its own copy
        co_return shared;
    }

    QThread* const mine = QThread::currentThread();
    auto fetching = fetch();
    Members answer = co_await fetching;
    std::vector<std::coroutine_handle<>> waiting;
    {
        std::lock_guard guard(m_lock);
        // A failed fetch leaves the previous list in place; its error goes only to the callers of
        // this flight.
        if (answer)
            m_current = *answer;
        flight->answer = answer;
        waiting = std::exchange(flight->waiting, {});
        // Ends the flight together with setting its answer, so a refresh() from here on starts a
        // new fetch instead of receiving this one's result.
        if (m_inFlight && m_inFlight->id == flight->id)
            m_inFlight.reset();
    }
    // Resumed outside the lock, because each waiter runs right here and may call back into methods
    // that take it.
    for (const std::coroutine_handle<> handle : waiting)
        handle.resume();
    // The fetch may end on another thread: the caller that started it goes on on its own too.
    if (QThread::currentThread() != mine)
        co_await QCoro::moveToThread(mine);
    co_return answer;
}

QCoro::Task<NativeLibraryMemberList::Members> NativeLibraryMemberList::fetch()
{
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto fetching = m_api->members(m_documentId, *token);
    auto members = co_await fetching;
    if (!members)
        co_return members;
    for (const NativeSharedMember& member : std::as_const(*members)) {
        const NativeJoinedMember* joined = member.joined();
        // Pending invites, the user's own entry and members without a published key have nothing
        // to show the directory; without a directory no key is checked.
        if (!joined || joined->userId == m_userId || !joined->identityKey || !m_directory)
            continue;
        auto seeing = m_directory->see(joined->userId, *joined->identityKey, NativeKeySource::list, m_documentId);
        // One refused key fails the whole fetch, so refresh() does not store the list it came
        // with.
        if (const auto seen = co_await seeing; !seen)
            co_return std::unexpected(seen.error());
    }
    co_return members;
}

// Answers from the kept list when there is one, however old, and fetches only when there is none.
// A success holding no role means the user is not a joined member; an error means the list could
// not be had.
QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> NativeLibraryMemberList::role(QString userId)
{
    const std::shared_ptr<NativeLibraryMemberList> self = shared_from_this();
    std::optional<QList<NativeSharedMember>> members = current();
    if (!members) {
        auto refreshing = refresh();
        const Members fetched = co_await refreshing;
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

std::optional<QList<NativeSharedMember>> NativeLibraryMemberList::current() const
{
    std::lock_guard guard(m_lock);
    return m_current;
}

// Counts the fetches started, failed ones included; callers that joined a running fetch add
// nothing.
int NativeLibraryMemberList::count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}
