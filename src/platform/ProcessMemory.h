#pragma once

// How the C library's allocator treats the blocks this process frees.
namespace ProcessMemory {

// Keeps the allocator's thresholds where they start, so that a large block freed goes back to the system
// and a thread's arena gives back what lies free at its top. Left to itself, glibc raises its mmap
// threshold to the size of every large block freed (up to 32 MiB) and its trim threshold to twice that:
// after one such block every later one up to that size is carved out of a thread's arena, and no arena
// shrinks again until that much lies free at its top. A shared script's buffers (its record, snapshots,
// rows) grow with the script and are made on many pool threads, so each arena kept the largest footprint
// it ever had, and a long session's memory rose by a megabyte or two a minute that nothing used.
// Called once, early, by the application; calling it again changes nothing.
void returnFreedBlocks();

// Gives the free pages that lie between live blocks, in every arena, back to the system (glibc's
// malloc_trim). Freeing alone never returns them: a burst of work that made and let go of many blocks
// (a shared script's opening: tens of MiB) leaves them resident until the same blocks are asked for again.
// Some milliseconds for tens of MiB; any thread may call it.
void giveBackFreePages();

} // namespace ProcessMemory
