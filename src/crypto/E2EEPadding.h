#pragma once

#include "crypto/E2EEError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>

// Envelope bodies are padded so that their length tells little about their content: the data, one 0x80
// marker, then zeros up to a length that grows in steps (powers of two up to 8 MiB, whole MiB up to the cap,
// just the marker above it).
namespace E2EEPadding {

inline constexpr qsizetype PowerOfTwoLimit = 8'388'608;
inline constexpr qsizetype Cap = 12'566'528;

qsizetype paddedLength(qsizetype length, qsizetype floor);
QByteArray pad(QByteArrayView data, qsizetype floor);
// The bytes before the marker, cut in place; reason malformed when there is no marker after the zeros.
std::expected<QByteArray, E2EEError> unpad(QByteArray padded);

} // namespace E2EEPadding
