// The service's answer to an uploaded diagnostics report: any bytes read to a receipt or to nothing, and a
// receipt holds exactly the texts the answer gave.
#include "settings/diagnostics/NativeDiagnosticsReceipt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<NativeDiagnosticsReceipt> receipt = NativeDiagnosticsReceipt::decoded(bytes);
    if (receipt && receipt->expiresAt && receipt->expiresAt->isNull())
        std::abort();
    // Reading is a function of the bytes alone.
    if (NativeDiagnosticsReceipt::decoded(bytes) != receipt)
        std::abort();
    return 0;
}
