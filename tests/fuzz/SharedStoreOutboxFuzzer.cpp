// Reads arbitrary bytes as a shared script's outbox entry file, and its name as a file name would carry it.
#include "StoreFileRoundTrip.h"
#include "platform/IdFileName.h"
#include "shared/store/NativeSharedStoreCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto entry = NativeSharedStoreCoding::readEntry(QByteArrayView(data, qsizetype(size)))) {
        // Ids from a file name a path inside the store only.
        for (const QString& id : {entry->documentId, entry->batchId}) {
            const QString name = idFileName(id);
            if (name.isEmpty() || name.size() > 96 || name.contains(u'/') || name.contains(u'.')
                || name.contains(QChar(0)))
                std::abort();
        }
    }
    return storeFileRoundTrip(
        data, size, [](QByteArrayView bytes) { return NativeSharedStoreCoding::readEntry(bytes); },
        [](const NativeSharedOutboxEntry& value) { return NativeSharedStoreCoding::write(value); });
}
