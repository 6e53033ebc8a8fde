#include "platform/ProcessMemory.h"

#include "support/FreedPages.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr size_t MiB = 1024 * 1024;

// Writes into a block the compiler cannot see unused, so the allocation is made for real.
void* touched(size_t size)
{
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    static void* volatile sink;
    sink = block;
    return block;
}

// Bytes in blocks the allocator mapped on their own (outside every arena).
size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

} // namespace

// A large buffer freed must not make the allocator carve every later buffer up to its size out of a
// thread's arena, which then keeps it: the thresholds stay where they start.
TEST(ProcessMemory, ABlockFreedLeavesLaterLargeBlocksMappedOnTheirOwn)
{
    ProcessMemory::returnFreedBlocks();

    size_t added = 0;
    // On a thread of its own, as the pool's work is: each such thread allocates from an arena of its own.
    std::thread([&] {
        std::free(touched(8 * MiB));
        const size_t before = mappedBytes();
        void* block = touched(1 * MiB);
        added = mappedBytes() - before;
        std::free(block);
    }).join();

    EXPECT_GE(added, 1 * MiB);
}

// Free pages between live blocks stay resident until they are given back; a thread's arena gives them back
// too, not only the main thread's.
TEST(ProcessMemory, FreePagesBetweenLiveBlocksAreGivenBack)
{
    if (!freedPagesMeasurable)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed pages";
    const FreedPages freed(2000); // about 31 MiB freed, 23 MiB of it in whole pages
    const qint64 before = FreedPages::anonymousKiB();

    ProcessMemory::giveBackFreePages();

    EXPECT_GE(before - FreedPages::anonymousKiB(), 16 * 1024);
}
