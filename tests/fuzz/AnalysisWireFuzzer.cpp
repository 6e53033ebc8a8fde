// Reads arbitrary bytes as each answer of the deeper read: nothing crashes, and a run that reads writes
// back to JSON that reads as the same run.

#include "analysis/NativeAnalysisAPI.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    NativeAnalysisAPI::Overview::decoded(input);
    NativeAnalysisAPI::StartResponse::decoded(input);
    NativeAnalysisAPI::OKResponse::decoded(input);
    if (const auto answer = NativeAnalysisAPI::RunResponse::decoded(input)) {
        JsonWriter writer(JsonFormat{JsonFormat::Layout::Compact, false, true});
        answer->run.write(writer);
        const auto bytes = writer.finish();
        if (!bytes)
            std::abort();
        const auto value = JsonReader::read(*bytes);
        const auto again = value ? NativeAnalysisAPI::Run::read(*value) : std::nullopt;
        if (!again || !(*again == answer->run))
            std::abort();
        for (const auto& finding : answer->run.findings)
            finding.key();
    }
    return 0;
}
