// Reads arbitrary bytes as a cloud script's record file.
#include "StoreFileRoundTrip.h"
#include "cloud/stores/NativeCloudScriptRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeCloudScriptRecord::decode(bytes); },
        [](const NativeCloudScriptRecord& value) { return value.encoded(); });
}
