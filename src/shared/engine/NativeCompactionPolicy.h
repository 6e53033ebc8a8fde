#pragma once

#include <QtGlobal>

// When the change log past the last snapshot is compacted into a new one.
struct NativeCompactionPolicy {
    qint64 maxBatches = 500;
    qint64 maxCharacters = 4 * 1'048'576; // envelope text past the snapshot

    friend bool operator==(const NativeCompactionPolicy&, const NativeCompactionPolicy&) = default;
};
