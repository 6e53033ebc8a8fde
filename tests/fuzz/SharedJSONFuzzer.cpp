// Reads arbitrary bytes with the strict JSON reader and as shared-meta and rotation-note plaintexts:
// what reads writes back to a plaintext that reads the same, and quoted strings read back unchanged.
#include "crypto/shared/SharedEnvelopes.h"
#include "crypto/shared/SharedJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkStrings(const SharedJSON::Value& value)
{
    if (value.isString() && SharedJSON::isWellFormed(value.string())) {
        const auto again = SharedJSON::parse(SharedJSON::quoted(value.string()).toUtf8());
        if (!again || !again->isString() || again->string() != value.string())
            std::abort();
    } else if (value.isArray()) {
        for (const auto& item : value.array())
            checkStrings(item);
    } else if (value.isObject()) {
        for (const auto& member : value.object())
            checkStrings(member);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto value = SharedJSON::parse(bytes))
        checkStrings(*value);

    if (const auto meta = SharedEnvelopes::readMeta(bytes)) {
        const auto written = SharedEnvelopes::metaPlaintext(*meta);
        if (!written || SharedEnvelopes::readMeta(*written) != meta)
            std::abort();
    }
    if (const auto note = SharedEnvelopes::readRotationNote(bytes)) {
        const auto written = SharedEnvelopes::rotationNotePlaintext(*note);
        if (!written || SharedEnvelopes::readRotationNote(*written) != note)
            std::abort();
    }
    return 0;
}
