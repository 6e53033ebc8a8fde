/*
 * Reads the membership out of a locally stored snapshot: the sealed bytes are opened, loaded into
 * a temporary document and searched for the record. Each step needs the one before it, and every
 * failure gives the same empty answer, so callers cannot tell a wrong key from a script without a
 * record.
 */
#include "shared/members/NativeStoredMembership.h"

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/SharedAutomergeLoading.h"

namespace NativeStoredMembership {

std::optional<NativeSharedMembership> read(const NativeSharedLocalRecord& record, const NativeSharedDocumentKey& key,
                                           const QString& userId, const QString& documentId)
{
    const auto bytes = E2EEBytes::data(record.snapshotCt);
    if (!bytes)
        return std::nullopt;
    // Generation, size, the header's kind and flags, then the envelope itself, in that order.
    const auto plain = SharedEnvelopes::openSnapshot(*bytes, key.key, userId, documentId, record.generation);
    if (!plain)
        return std::nullopt;
    const auto host = AutomergeHost::forThisThread();
    if (!host)
        return std::nullopt;
    auto made = AutomergeDocument::create(*host);
    if (!made)
        return std::nullopt;
    AutomergeDocument doc = std::move(*made);
    if (!SharedAutomerge::loadEmpty(*plain, doc, false))
        return std::nullopt;
    // An error and a missing record are two different results here: the check below turns the
    // error into none, and the missing record is already none when it is returned.
    auto membership = NativeSharedScriptModel::membership(doc);
    if (!membership)
        return std::nullopt;
    return *membership;
}

} // namespace NativeStoredMembership
