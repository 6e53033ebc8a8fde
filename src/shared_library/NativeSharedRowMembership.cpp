#include "shared_library/NativeSharedRows.h"

#include "shared/members/NativeStoredMembership.h"

namespace NativeSharedRows {

std::optional<NativeSharedMembership> membership(const NativeSharedLocalRecord& record,
                                                 const NativeSharedDocumentKey& key, const QString& documentId,
                                                 const QString& userId)
{
    // The store keeps an absent snapshot as empty text. The reader checks, in order: the generation
    // (1 to 2^53 - 1), the envelope's size, its kind ("shared-snapshot") and flags (padded, not
    // compressed), the envelope itself under the key, then loads the document and reads its record.
    if (record.snapshotCt.isEmpty())
        return std::nullopt;
    return NativeStoredMembership::read(record, key, userId, documentId);
}

} // namespace NativeSharedRows
