/*
 * Hands out one member list per document id, made on the first request and held in the map from
 * then on.
 */
#include "shared_library/NativeLibraryMemberLists.h"

#include "shared_library/NativeLibraryMemberList.h"

std::shared_ptr<NativeLibraryMemberList>
NativeLibraryMemberLists::list(const QString& documentId, const QString& userId,
                               std::shared_ptr<const NativeCollaborationAPI> api, NativeLibraryToken token,
                               std::shared_ptr<NativeKeyDirectory> directory)
{
    std::lock_guard guard(m_lock);
    // operator[] inserts a null entry for an unknown id, filled just below; the reference stays
    // valid because the lock keeps other insertions out.
    std::shared_ptr<NativeLibraryMemberList>& held = m_lists[documentId];
    if (!held)
        held = std::make_shared<NativeLibraryMemberList>(documentId, userId, std::move(api), std::move(token),
                                                         std::move(directory));
    return held;
}

int NativeLibraryMemberLists::size() const
{
    std::lock_guard guard(m_lock);
    return int(m_lists.size());
}
