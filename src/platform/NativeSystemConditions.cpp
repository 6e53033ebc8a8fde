/*
 * Keeps one shared source of each kind, made on first request and handed to every later caller
 * until a setter replaces it. The accessors return references to the stored pointers, so getters
 * and setters work on the same slot without a lock.
 */
#include "platform/NativeSystemConditions.h"

#include "platform/NativeLogindWakeSource.h"
#include "platform/NativePressureStallSource.h"

namespace {

std::shared_ptr<NativeMemoryPressureSource>& memoryPressureInUse()
{
    static std::shared_ptr<NativeMemoryPressureSource> source;
    return source;
}

std::shared_ptr<NativeSystemWakeSource>& wakeInUse()
{
    static std::shared_ptr<NativeSystemWakeSource> source;
    return source;
}

} // namespace

std::shared_ptr<NativeMemoryPressureSource> NativeSystemConditions::memoryPressure()
{
    std::shared_ptr<NativeMemoryPressureSource>& source = memoryPressureInUse();
    if (!source)
        source = std::make_shared<NativePressureStallSource>();
    return source;
}

std::shared_ptr<NativeSystemWakeSource> NativeSystemConditions::wake()
{
    std::shared_ptr<NativeSystemWakeSource>& source = wakeInUse();
    if (!source)
        source = std::make_shared<NativeLogindWakeSource>();
    return source;
}

void NativeSystemConditions::setMemoryPressure(std::shared_ptr<NativeMemoryPressureSource> source)
{
    // A listener still holding the old source keeps it alive; a null pointer here makes the next
    // memoryPressure() build a new system source.
    memoryPressureInUse() = std::move(source);
}

void NativeSystemConditions::setWake(std::shared_ptr<NativeSystemWakeSource> source)
{
    wakeInUse() = std::move(source);
}
