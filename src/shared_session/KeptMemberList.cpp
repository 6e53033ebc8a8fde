/*
 * Runs one member fetch at a time and keeps the answer whose request has the highest stamp. The
 * first caller of refresh() runs fetch(), publishes its answer under the lock and resumes the
 * callers that joined; mark() and keep() let answers of other calls compete through the same
 * counter. The lock is not held across a co_await or while callers are resumed.
 */
#include "shared_session/KeptMemberList.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "service/NativeCollaborationAPI.h"

#include <QCoro/QCoroThread>
#include <QThread>

#include <coroutine>
#include <vector>

// The fetch in flight and the callers waiting for its answer; touched under the list's lock only.
struct KeptMemberList::Flight {
    quint64 stamp = 0;
    // Unset while the fetch runs. Once it is set no handle is added to `waiting`, so each waiter
    // is resumed once.
    std::optional<Members> answer;
    std::vector<std::coroutine_handle<>> waiting;
};

KeptMemberList::KeptMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                               TokenSource token, std::shared_ptr<NativeKeyDirectory> directory, Resume resume)
    : m_documentId(std::move(documentId))
    , m_userId(std::move(userId))
    , m_api(std::move(api))
    , m_token(std::move(token))
    , m_directory(std::move(directory))
    , m_resume(resume)
{}

QCoro::Task<KeptMemberList::Members> KeptMemberList::refresh()
{
    std::shared_ptr<Flight> flight;
    bool first = false;
    {
        // Looking for a running fetch and starting one happen under one lock, so two callers
        // arriving together cannot both become the first.
        std::lock_guard guard(m_lock);
        if (!m_inFlight) {
            m_inFlight = std::make_shared<Flight>();
            // Stamps start at 1 and m_currentStamp at 0, so the first successful answer can be
            // kept.
            m_inFlight->stamp = ++m_stamp;
            ++m_count;
            first = true;
        }
        flight = m_inFlight;
    }
    if (!first) {
        struct Wait {
            KeptMemberList& list;
            std::shared_ptr<Flight> flight;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                // The same lock guards the publishing of the answer. Either the answer is there
                // and false lets the caller go on without suspending, or the handle is in the list
                // before the first caller takes the list; otherwise a waiter could be added too
                // late and never wake.
                std::lock_guard guard(list.m_lock);
                if (flight->answer)
                    return false;
                flight->waiting.push_back(handle);
                return true;
            }
            void await_resume() const noexcept {}
        };
        // Noted before suspending, because the waiter is resumed from the first caller's loop, on
        // whatever thread that runs.
        QThread* const mine = QThread::currentThread();
        // Named, not a temporary of the co_await: GCC 12 destroys such a temporary twice, and this one holds
        // the flight.
        Wait wait{*this, flight};
        co_await wait;
        if (m_resume == Resume::onOwnThread && QThread::currentThread() != mine)
            co_await QCoro::moveToThread(mine);
        Members shared = *flight->answer; // every waiter gets its own copy
        co_return shared;
    }

    QThread* const mine = QThread::currentThread();
    auto fetching = fetch();
    Members answer = co_await fetching;
    std::vector<std::coroutine_handle<>> waiting;
    {
        // The kept list, the answer, the waiters and m_inFlight change in one step: a later caller
        // finds no flight and starts a new fetch.
        std::lock_guard guard(m_lock);
        // An answer to a request older than the kept list's does not replace it.
        if (answer && flight->stamp > m_currentStamp) {
            m_current = *answer;
            m_currentStamp = flight->stamp;
        }
        // Waiters get the answer even when it was an error or was not kept. Example: this fetch
        // has stamp 1, mark() gives 2 and keep() stores a list under 2; 1 is not above 2, so the
        // kept list stays while the waiters receive this answer.
        flight->answer = answer;
        waiting = std::exchange(flight->waiting, {});
        if (m_inFlight == flight)
            m_inFlight.reset();
    }
    // Outside the lock, since a waiter runs inside resume() and may call the list again; the mutex
    // is not recursive.
    for (const std::coroutine_handle<> handle : waiting)
        handle.resume();
    // The fetch may end on another thread: the caller that started it goes on on its own too.
    if (m_resume == Resume::onOwnThread && QThread::currentThread() != mine)
        co_await QCoro::moveToThread(mine);
    co_return answer;
}

QCoro::Task<KeptMemberList::Members> KeptMemberList::refreshAfterChange()
{
    bool running = false;
    {
        std::lock_guard guard(m_lock);
        running = m_inFlight != nullptr;
    }
    if (running) {
        // Only the end of this fetch matters; its answer, or its error, is ignored.
        auto waiting = refresh();
        co_await waiting;
    }
    // Any fetch running now started after the one above ended, so after the change.
    auto refreshing = refresh();
    co_return co_await refreshing;
}

QCoro::Task<KeptMemberList::Members> KeptMemberList::fetch()
{
    auto asking = m_token();
    const auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto fetching = m_api->members(m_documentId, *token);
    auto members = co_await fetching;
    if (!members)
        co_return members;
    // A failure here turns a fetched list into an error, which is what stops refresh() from
    // keeping it.
    auto seeing = see(*members);
    if (const auto seen = co_await seeing; !seen)
        co_return std::unexpected(seen.error());
    co_return members;
}

QCoro::Task<std::expected<void, NativeAnyError>> KeptMemberList::see(QList<NativeSharedMember> members)
{
    // Without a directory this counts as success, so lists are still kept.
    if (!m_directory)
        co_return {};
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

QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>>
KeptMemberList::role(QString userId, std::function<QCoro::Task<Members>()> refresh)
{
    // A kept list is used however old it is. A failed fetch comes back as an error, apart from the
    // empty role of a user who is not in the list.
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

std::optional<QList<NativeSharedMember>> KeptMemberList::current() const
{
    std::lock_guard guard(m_lock);
    return m_current;
}

quint64 KeptMemberList::mark()
{
    std::lock_guard guard(m_lock);
    return ++m_stamp;
}

bool KeptMemberList::keep(QList<NativeSharedMember> members, std::optional<quint64> stamp)
{
    std::lock_guard guard(m_lock);
    // Example: mark() gave 4, then a fetch took 5 and still runs. keep(list, 4) over a kept stamp
    // of 3 stores the list but returns false, as the counter is at 5. Had 5 been kept already, 4
    // would change nothing. Without a stamp the call takes the next number, so it is stored and
    // returns true.
    const quint64 at = stamp ? *stamp : ++m_stamp;
    if (at <= m_currentStamp)
        return false;
    m_current = std::move(members);
    m_currentStamp = at;
    return at == m_stamp;
}

int KeptMemberList::count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}
