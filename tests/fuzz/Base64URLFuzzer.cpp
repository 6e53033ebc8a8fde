// Reads arbitrary text as base64url: whatever reads must write back to the same bytes and read again alike,
// and every byte string must survive writing and reading.

#include "crypto/E2EEBytes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QString text = QString::fromUtf8(input);
    if (const auto read = E2EEBytes::data(text)) {
        if (E2EEBytes::data(E2EEBytes::base64URL(*read)) != read)
            std::abort();
    }
    if (E2EEBytes::data(E2EEBytes::base64URL(input)) != input.toByteArray())
        std::abort();
    if (!E2EEBytes::equal(input, input.toByteArray()))
        std::abort();
    return 0;
}
