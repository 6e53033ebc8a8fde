#pragma once

#include "shared/engine/NativeSharedDocumentKey.h"
#include "shared/engine/NativeSharedLocalRecord.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QString>

#include <optional>

// The membership record inside a script's locally stored snapshot, for when no open engine can say.
namespace NativeStoredMembership {

// Opens the record's sealed snapshot (sealed by `userId` under `key`, the key of the record's generation)
// with a shared script's envelope checks and reads its record into a fresh document on this thread. None
// when any check fails, the snapshot does not load, or the script holds no record.
std::optional<NativeSharedMembership> read(const NativeSharedLocalRecord& record, const NativeSharedDocumentKey& key,
                                           const QString& userId, const QString& documentId);

} // namespace NativeStoredMembership
