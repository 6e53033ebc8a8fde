// A script opened for the first time from the service's snapshot, into a fresh engine for each input: the
// snapshot's sealed text as it arrives (any bytes as base64url), or any plaintext sealed under the right
// key, through any row number. Whatever comes in, the opening ends; a script it could read is shown through
// the snapshot's row, and its record opens again holding every change.
#include "EngineOpening.h"

#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startOnce();
    // Kept past exit, like the application's host.
    static auto& transport = *new std::shared_ptr<SnapshotService>(std::make_shared<SnapshotService>());
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const bool sealedHere = data[0] & 1;
    const qint64 throughSeq = data[0] >> 1;
    transport->set(
        {1, throughSeq, 1, false, 0, Other, sealedHere ? sealedSnapshot(bytes, Other) : E2EEBytes::base64URL(bytes)});

    auto store = std::make_shared<NativeSharedMemoryStore>();
    auto engine = engineOver(transport, store);
    waitForTask(engine->open());
    std::optional<AutomergeHeads> heads;
    if (engine->isReadable()) {
        if (engine->lastSeq() != throughSeq)
            std::abort();
        waitForTask(engine->visibleElements());
        waitForTask(engine->opened());
        heads = waitForTask(engine->heads());
    } else if (engine->lastSeq() != 0) {
        std::abort();
    }
    waitForTask(engine->close());
    engine.reset();
    if (heads)
        reopensWithNothingLost(*heads, transport, store);
    return 0;
}
