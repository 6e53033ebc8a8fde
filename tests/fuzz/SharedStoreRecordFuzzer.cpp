// Reads arbitrary bytes as a shared script's local record file: whatever reads writes back to the same
// record and bytes, and keeps only sequence numbers a double counts exactly.
#include "StoreFileRoundTrip.h"
#include "shared/store/NativeSharedStoreCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto record = NativeSharedStoreCoding::readRecord(QByteArrayView(data, qsizetype(size)))) {
        for (const qint64 seq : record->refusedSeqs)
            if (seq > 9'007'199'254'740'991 || seq < -9'007'199'254'740'991)
                std::abort();
        if (record->revisionSeen > 9'007'199'254'740'991 || record->revisionSeen < -9'007'199'254'740'991)
            std::abort();
    }
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeSharedStoreCoding::readRecord(bytes); },
        [](const NativeSharedLocalRecord& value) { return NativeSharedStoreCoding::write(value); });
}
