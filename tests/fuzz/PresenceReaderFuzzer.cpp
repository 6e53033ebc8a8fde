// Reads arbitrary bytes as a presence document: what reads must write again, unless the written form
// outgrows the size limit, and read back equal.
#include "shared_relay/presence/NativePresenceCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto presence = NativePresenceCodec::decode(bytes);
    if (!presence)
        return 0;
    const auto written = NativePresenceCodec::encode(*presence);
    if (!written) {
        // A read key is never too long; only a longer spelling of the same values may not fit.
        if (written.error() != NativePresenceError::notSendable)
            std::abort();
        return 0;
    }
    if (NativePresenceCodec::decode(*written) != presence)
        std::abort();
    return 0;
}
