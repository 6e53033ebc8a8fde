#pragma once

#include "listen/player/NativeListenPCM.h"

#include "errors/NativeAnyError.h"

#include <QByteArray>

#include <expected>

// MP3 audio decoded from memory by libmpg123, in its own rate and channels, with the encoder's delay and
// padding removed when the stream names them. Safe from any thread.
namespace NativeListenMP3 {

// A NativeCloudError message "The audio could not be decoded." when the bytes are not MP3 audio.
std::expected<NativeListenPCM, NativeAnyError> decode(const QByteArray& bytes);

} // namespace NativeListenMP3
