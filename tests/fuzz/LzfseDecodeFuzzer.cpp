// Decodes arbitrary bytes as an LZFSE stream; small inputs must also survive an encode/decode
// round trip unchanged, and so must whatever a successful decode produced.

#include "platform/Lzfse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qsizetype MaxDecodedSize = 1 << 20;
constexpr qsizetype MaxRoundTripSize = 4096;

void checkRoundTrip(QByteArrayView data)
{
    const QByteArray compressed = Lzfse::encode(data);
    const auto decoded = Lzfse::decode(compressed);
    if (!decoded || *decoded != data)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const auto decoded = Lzfse::decode(input, MaxDecodedSize);
    if (decoded && decoded->size() <= MaxRoundTripSize)
        checkRoundTrip(*decoded);
    if (input.size() <= MaxRoundTripSize)
        checkRoundTrip(input);
    return 0;
}
