// Reads arbitrary bytes as a run of change chunks: a parse covers the input end to end with chunks in
// order, each cut copies back to the input, and every stored compressed body inflates within its cap.
#include "shared/model/SharedAutomergeChunks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace SharedAutomerge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto inflated = inflate(bytes)) {
        const qsizetype cap = std::min<qsizetype>(bytes.size() * 1'100 + 1'024, InflateCeiling);
        if (inflated->isEmpty() || inflated->size() > cap)
            std::abort();
    }

    const auto parsed = chunks(bytes);
    const auto copies = changeBytes(bytes);
    if (!parsed) {
        if (copies)
            std::abort();
        return 0;
    }
    qsizetype at = 0;
    QByteArray joined;
    for (const auto& chunk : *parsed) {
        if (chunk.begin != at || chunk.end <= chunk.begin || chunk.hash.isNull())
            std::abort();
        at = chunk.end;
        // Every chunk read alone reads the same.
        const auto alone = chunks(bytes.sliced(chunk.begin, chunk.end - chunk.begin));
        if (!alone || alone->size() != 1 || alone->first().hash != chunk.hash || alone->first().deps != chunk.deps)
            std::abort();
    }
    if (at != bytes.size())
        std::abort();
    if (parsed->isEmpty() != !copies)
        std::abort();
    if (copies) {
        for (const auto& copy : *copies)
            joined += copy;
        if (joined != bytes)
            std::abort();
    }
    const auto map = changes(bytes);
    if (!map || map->size() > parsed->size())
        std::abort();
    return 0;
}
