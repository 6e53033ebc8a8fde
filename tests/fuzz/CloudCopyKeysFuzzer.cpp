// Reads arbitrary bytes as a copy folder's recovery data (recovery.json).
#include "StoreFileRoundTrip.h"
#include "cloud/stores/NativeCloudCopyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeCloudCopyStore::decodeKeys(bytes); },
        [](const NativeCloudCopyKeys& value) { return NativeCloudCopyStore::encodeKeys(value); });
}
