// Reads arbitrary bytes as an outbox entry file:
// whatever reads must write back to bytes that read as the same value and write again to the same bytes.

#include "cloud/stores/NativeQueuedSave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto read = NativeQueuedSave::decode(QByteArrayView(data, qsizetype(size)));
    if (!read)
        return 0;
    const QByteArray written = read->encoded();
    const auto again = NativeQueuedSave::decode(written);
    if (!again || *again != *read)
        std::abort();
    const auto& value = *again;
    if (value.encoded() != written)
        std::abort();
    return 0;
}
