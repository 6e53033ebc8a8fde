#pragma once

#include "shared_relay/presence/NativePresence.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>
#include <optional>

// The presence JSON document members seal for each other. The writer refuses anything its own reader
// would refuse, so nothing goes out that a peer drops.
namespace NativePresenceCodec {

// Documents of this many bytes or more are never read.
inline constexpr qsizetype SizeLimit = 1024;
inline constexpr qsizetype CardKeyLimit = 128;
inline constexpr double CoordinateLimit = 1'000'000;

std::expected<QByteArray, NativePresenceError> encode(const NativePresence& presence);
// Nothing when the document is not acceptable; never says why.
std::optional<NativePresence> decode(QByteArrayView bytes);

// The text of a coordinate: null when not finite, integers without a fraction below 10^15, else the
// shortest text that reads back as the same double.
QString number(double value);

} // namespace NativePresenceCodec
