/*
 * Forwards each call to the wrapped KeptMemberList; the two coroutines also keep this object alive
 * while they wait, and role() gives the list this object's own refresh() as its way to fetch.
 */
#include "shared_library/NativeLibraryMemberList.h"

NativeLibraryMemberList::NativeLibraryMemberList(QString documentId, QString userId,
                                                 std::shared_ptr<const NativeCollaborationAPI> api,
                                                 NativeLibraryToken token,
                                                 std::shared_ptr<NativeKeyDirectory> directory)
    : m_list(std::move(documentId), std::move(userId), std::move(api), std::move(token), std::move(directory),
             KeptMemberList::Resume::onOwnThread)
{}

QCoro::Task<NativeLibraryMemberList::Members> NativeLibraryMemberList::refresh()
{
    // Holds the object, and m_list with it, until the fetch ends, even when the caller lets go.
    // shared_from_this() needs the object to be owned by a shared_ptr.
    const std::shared_ptr<NativeLibraryMemberList> self = shared_from_this();
    auto refreshing = m_list.refresh();
    co_return co_await refreshing;
}

QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>>
NativeLibraryMemberList::role(QString userId)
{
    const std::shared_ptr<NativeLibraryMemberList> self = shared_from_this();
    auto asking = m_list.role(std::move(userId), [this] { return refresh(); });
    co_return co_await asking;
}

std::optional<QList<NativeSharedMember>> NativeLibraryMemberList::current() const
{
    return m_list.current();
}

int NativeLibraryMemberList::count() const
{
    return m_list.count();
}
