// Reads arbitrary bytes as a copy folder's recovery data (recovery.json): whatever reads must write back
// to bytes that read as the same value and write again to the same bytes.

#include "cloud/stores/NativeCloudCopyStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto read = NativeCloudCopyStore::decodeKeys(QByteArrayView(data, qsizetype(size)));
    if (!read)
        return 0;
    const QByteArray written = NativeCloudCopyStore::encodeKeys(*read);
    const auto again = NativeCloudCopyStore::decodeKeys(written);
    if (!again || *again != *read)
        std::abort();
    const auto& value = *again;
    if (NativeCloudCopyStore::encodeKeys(value) != written)
        std::abort();
    return 0;
}
