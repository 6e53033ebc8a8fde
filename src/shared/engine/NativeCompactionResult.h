#pragma once

// The answer of a compaction: the service stored the snapshot, refused it as stale, or nothing was stored.
enum class NativeCompactionResult {
    compacted,
    stale,
    skipped
};
