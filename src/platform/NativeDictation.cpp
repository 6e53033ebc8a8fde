/*
 * Reports dictation as unavailable unconditionally, without asking any desktop service.
 */
#include "platform/NativeDictation.h"

namespace NativeDictation {

bool isAvailable()
{
    return false;
}

} // namespace NativeDictation
