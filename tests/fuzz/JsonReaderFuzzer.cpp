// Reads arbitrary bytes; whatever reads must write in both forms, read back equal, and write again
// to the same bytes.
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = JsonReader::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!value)
        return 0;
    for (const JsonFormat format : {JsonFormat::scriptFile(), JsonFormat::canonical()}) {
        const auto bytes = JsonWriter::write(*value, format);
        if (!bytes)
            std::abort();
        const auto again = JsonReader::read(*bytes);
        if (!again || !(*again == *value))
            std::abort();
        const auto rewritten = JsonWriter::write(*again, format);
        if (!rewritten || *rewritten != *bytes)
            std::abort();
    }
    return 0;
}
