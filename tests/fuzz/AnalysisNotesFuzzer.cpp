// Reads arbitrary bytes as opened notes: nothing crashes, and the notes that read encode to a plaintext
// that reads as the same notes.

#include "analysis/NativeAnalysisNotes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto notes = NativeAnalysisNotes::decode(QByteArrayView(data, qsizetype(size)));
    if (!notes)
        return 0;
    const auto again = NativeAnalysisNotes::decode(NativeAnalysisNotes::encode(*notes));
    if (!again || *again != *notes)
        std::abort();
    return 0;
}
