/*
 * Hides a body's length behind a 0x80 marker and zeros: pad gets its target size from
 * paddedLength, while unpad needs no stored length, as it finds the marker by scanning back from
 * the end.
 */
#include "crypto/E2EEPadding.h"

#include "crypto/E2EEBytes.h"

#include <bit>

using namespace Qt::StringLiterals;

namespace E2EEPadding {

namespace {

constexpr qsizetype MiB = 1'048'576;

} // namespace

qsizetype paddedLength(qsizetype length, qsizetype floor)
{
    const qsizetype withMarker = length + 1;
    if (withMarker <= floor)
        return floor;
    if (withMarker <= PowerOfTwoLimit)
        return qsizetype(std::bit_ceil(quint64(withMarker)));
    // Whole MiB here: 9,000,000 bytes become 9,437,184. Cap itself is no multiple of MiB, so the
    // last step is cut short there.
    if (withMarker <= Cap)
        return qMin((withMarker + MiB - 1) / MiB * MiB, Cap);
    return withMarker;
}

QByteArray pad(QByteArrayView data, qsizetype floor)
{
    const qsizetype length = paddedLength(data.size(), floor);
    QByteArray padded;
    padded.reserve(length);
    padded.append(data);
    padded.append('\x80');
    padded.resize(length, '\0');
    return padded;
}

std::expected<QByteArray, E2EEError> unpad(QByteArray padded)
{
    qsizetype end = padded.size();
    // Zeros that belong to the data survive, since the scan stops at the marker after them.
    while (end > 0 && padded.at(end - 1) == '\0')
        --end;
    if (end == 0 || padded.at(end - 1) != '\x80') {
        E2EEBytes::wipe(padded);
        return std::unexpected(E2EEError{E2EEError::Reason::malformed, u"The envelope's padding is damaged."_s});
    }
    padded.truncate(end - 1);
    return padded;
}

} // namespace E2EEPadding
