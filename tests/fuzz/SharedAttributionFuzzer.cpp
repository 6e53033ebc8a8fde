// Reads arbitrary bytes as a batch's change chunks and as a stored attribution record: a batch read
// splits its input exactly into chunks with well-formed actors, and a record read writes back the
// same record.
#include "platform/JsonReader.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto changes = NativeAttribution::rowChanges(bytes)) {
        QByteArray joined;
        for (const auto& change : *changes) {
            if (change.actor.isEmpty() || change.actor.size() % 2 != 0 || change.hash.isNull())
                std::abort();
            joined += change.chunk;
        }
        if (changes->isEmpty() || joined != bytes)
            std::abort();
    }

    if (const auto json = JsonReader::read(bytes)) {
        if (const auto record = NativeAttributionRecord::fromJson(*json)) {
            for (const auto& evidence : record->evidence) {
                if (!NativeAttribution::isActorId(evidence.actor)
                    || (!evidence.snapshot && evidence.authorId.isEmpty()))
                    std::abort();
            }
            if (NativeAttributionRecord::fromJson(record->toJson()) != record)
                std::abort();
        }
    }
    return 0;
}
