// Reads outside input the way Listen does: the voices answer, the chunk answer, the planner's answer,
// the settings saved for a script and the audio cache's timing file. Whatever reads must write back to
// text that reads to the same value.
#include "listen/NativeListenAPI.h"
#include "listen/ListenJSON.h"
#include "listen/cache/NativeListenAudioCache.h"
#include "listen/model/NativeListenModel.h"
#include "listen/planner/NativeListenPlanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto studio = NativeListenAPI::Studio::decoded(bytes)) {
        for (const NativeListenAPI::Voice& voice : studio->voices) {
            if (NativeListenAPI::Voice::decoded(voice.json()) != voice)
                std::abort();
            (void)voice.label();
        }
        if (studio->allowance && NativeListenAPI::Allowance::decoded(studio->allowance->json()) != studio->allowance)
            std::abort();
    }
    if (const auto performed = NativeListenAPI::Performed::decoded(bytes)) {
        for (const NativeListenAPI::Segment& segment : performed->segments) {
            if (NativeListenAPI::Segment::decoded(segment.json()) != segment)
                std::abort();
        }
    }
    if (const auto planned = NativeListenPlanner::Planned::decoded(bytes)) {
        if (NativeListenAPI::Plan::decoded(planned->plan.json()) != planned->plan)
            std::abort();
        for (const NativeListenAPI::Chunk& chunk : planned->plan.chunks) {
            if (!NativeListenAudioCache::isValidKey(NativeListenAudioCache::key(chunk, QString())))
                std::abort();
        }
    }
    if (const auto saved = NativeListenModel::Saved::decoded(bytes)) {
        const auto again = NativeListenModel::Saved::decoded(saved->encoded());
        if (!again || again->cast != saved->cast || again->deviceCast != saved->deviceCast
            || again->options != saved->options)
            std::abort();
    }
    if (const auto timing = NativeListenAudioCache::Timing::decoded(bytes)) {
        const auto again = NativeListenAudioCache::Timing::decoded(timing->encoded());
        // Every number read is finite, so the written text reads back (NaN never reaches here).
        if (!again)
            std::abort();
    }
    return 0;
}
