// Reads arbitrary bytes as a local copy (.qwcopy) file.
#include "StoreFileRoundTrip.h"
#include "cloud/stores/NativeCloudCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeCloudCopy::decode(bytes); },
        [](const NativeCloudCopy& value) { return value.encoded(); });
}
