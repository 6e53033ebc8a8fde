// The membership record read from a script's locally stored snapshot, as the key ring asks for it when no
// open engine can say; the inputs and what must hold are SnapshotMembershipFuzzing.h's.
#include "SnapshotMembershipFuzzing.h"

#include "shared/members/NativeStoredMembership.h"

namespace {

const QString ScriptId = QStringLiteral("doc-1");
const QString Owner = QStringLiteral("user-1");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzApplication("fuzz_stored_membership");
    return readSnapshotMembership(data, size, ScriptId, Owner,
                                  [](const NativeSharedLocalRecord& record, const NativeSharedDocumentKey& key) {
                                      return NativeStoredMembership::read(record, key, Owner, ScriptId);
                                  });
}
