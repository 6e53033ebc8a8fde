// Reads arbitrary bytes as the stored writing histories: nothing crashes, and what reads is written back
// to bytes that read whole and alike.

#include "stats/WritingStatsHistory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto decoded = WritingStatsHistoriesFormat::decode(QByteArrayView(data, qsizetype(size)));
    const QByteArray written = WritingStatsHistoriesFormat::encode(decoded.histories);
    if (written.isEmpty())
        return 0; // a sample value that is not finite cannot be written; the store then keeps the old value
    const auto again = WritingStatsHistoriesFormat::decode(written);
    if (again.hadUnreadable || again.histories != decoded.histories)
        std::abort();
    return 0;
}
