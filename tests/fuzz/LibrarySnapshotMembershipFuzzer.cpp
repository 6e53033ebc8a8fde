// The membership record a shared-with-you key ring reads from a script's locally kept snapshot, through the
// library's reader of kept snapshots; the inputs and what must hold are SnapshotMembershipFuzzing.h's.
#include "SnapshotMembershipFuzzing.h"

#include "shared_library/NativeSharedRows.h"

namespace {

const QString ScriptId = QStringLiteral("quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString Reader = QStringLiteral("user-1");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzApplication("fuzz_library_snapshot_membership");
    return readSnapshotMembership(data, size, ScriptId, Reader,
                                  [](const NativeSharedLocalRecord& record, const NativeSharedDocumentKey& key) {
                                      return NativeSharedRows::membership(record, key, ScriptId, Reader);
                                  });
}
