// Decodes outside audio as the player does: MP3 bytes from the service or the cache.
#include "listen/player/NativeListenMP3.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto pcm = NativeListenMP3::decode(bytes);
    if (pcm) {
        if (pcm->channels <= 0 || pcm->sampleRate <= 0 || pcm->samples.size() % pcm->channels != 0)
            std::abort();
        (void)pcm->conformed();
    }
    return 0;
}
