// Reads arbitrary text as a typed recovery key: whatever reads must format to a text that reads back to the
// same bytes, and any 16 bytes must survive formatting and reading.

#include "crypto/E2EERecoveryKey.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const QString text = QString::fromUtf8(input);
    if (const auto read = E2EERecoveryKey::parse(text)) {
        const auto written = E2EERecoveryKey::format(*read);
        if (read->size() != E2EERecoveryKey::Length || !written || E2EERecoveryKey::parse(*written) != read)
            std::abort();
    }
    const QString normalized = E2EERecoveryKey::normalized(text);
    if (E2EERecoveryKey::normalized(normalized) != normalized)
        std::abort();
    if (input.size() >= E2EERecoveryKey::Length) {
        const QByteArrayView key = input.first(E2EERecoveryKey::Length);
        const auto written = E2EERecoveryKey::format(key);
        if (!written || E2EERecoveryKey::parse(*written) != key.toByteArray())
            std::abort();
    }
    return 0;
}
