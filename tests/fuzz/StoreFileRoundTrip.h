#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The check every store file reader answers to: whatever reads writes back to bytes that read as the same
// value, and writes again to the same bytes.
template<typename Decode, typename Encode>
int storeFileRoundTrip(const uint8_t* data, size_t size, Decode decode, Encode encode)
{
    const auto read = decode(QByteArrayView(data, qsizetype(size)));
    if (!read)
        return 0;
    const QByteArray written = encode(*read);
    const auto again = decode(QByteArrayView(written));
    if (!again || *again != *read)
        std::abort();
    if (encode(*again) != written)
        std::abort();
    return 0;
}
