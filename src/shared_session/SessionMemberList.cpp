/*
 * Puts a shared-ownership shell around KeptMemberList, which does the fetching and keeping. The
 * coroutines for refreshing and reporting hold a reference to this object while suspended, so the
 * inner list outlives the wait even if the owner lets go.
 */
#include "shared_session/SessionMemberList.h"

SessionMemberList::SessionMemberList(QString documentId, QString userId,
                                     std::shared_ptr<const NativeCollaborationAPI> api, TokenSource token,
                                     std::shared_ptr<NativeKeyDirectory> directory)
    : m_list(std::move(documentId), std::move(userId), std::move(api), std::move(token), std::move(directory),
             KeptMemberList::Resume::whereFetchEnds)
{}

QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> SessionMemberList::refresh()
{
    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    auto refreshing = m_list.refresh();
    co_return co_await refreshing;
}

QCoro::Task<std::expected<QList<NativeSharedMember>, NativeAnyError>> SessionMemberList::refreshAfterChange()
{
    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    auto refreshing = m_list.refreshAfterChange();
    co_return co_await refreshing;
}

QCoro::Task<std::expected<void, NativeAnyError>> SessionMemberList::see(QList<NativeSharedMember> members)
{
    const std::shared_ptr<SessionMemberList> self = shared_from_this();
    auto seeing = m_list.see(std::move(members));
    co_return co_await seeing;
}

quint64 SessionMemberList::mark()
{
    return m_list.mark();
}

bool SessionMemberList::take(QList<NativeSharedMember> members, std::optional<quint64> stamp)
{
    // Captures nothing: the list and its owner are parameters, which live in the coroutine's frame
    // after take() has returned.
    auto report = [](std::shared_ptr<SessionMemberList> list, QList<NativeSharedMember> members) -> QCoro::Task<void> {
        auto seeing = list->see(std::move(members));
        co_await seeing;
    };
    // Gets its own copy, since the next line moves the list away. The result of keep() does not
    // depend on whether the reports succeed.
    report(shared_from_this(), members);
    return m_list.keep(std::move(members), stamp);
}

QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> SessionMemberList::role(QString userId)
{
    // The inner list is handed this object's refresh(), so a fetch it needs for the role also
    // holds the owner while it runs.
    auto asking = m_list.role(std::move(userId), [this] { return refresh(); });
    co_return co_await asking;
}

std::optional<QList<NativeSharedMember>> SessionMemberList::current() const
{
    return m_list.current();
}

int SessionMemberList::count() const
{
    return m_list.count();
}
