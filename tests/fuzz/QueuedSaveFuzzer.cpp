// Reads arbitrary bytes as an outbox entry file.
#include "StoreFileRoundTrip.h"
#include "cloud/stores/NativeQueuedSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeQueuedSave::decode(bytes); },
        [](const NativeQueuedSave& value) { return value.encoded(); });
}
