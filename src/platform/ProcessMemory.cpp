#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace {

// glibc's own starting values: blocks from 128 KiB are mapped on their own, and an arena with more than
// twice that free at its top gives it back.
constexpr int MmapThreshold = 128 * 1024;
constexpr int TrimThreshold = 256 * 1024;

} // namespace

namespace ProcessMemory {

void returnFreedBlocks()
{
#ifdef __GLIBC__
    // Setting either threshold turns off glibc's raising of both.
    mallopt(M_MMAP_THRESHOLD, MmapThreshold);
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}

void giveBackFreePages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
