#pragma once

#include "crypto/shared/SharedEnvelopes.h"
#include "shared_library/NativeSharedText.h"

#include <QHashFunctions>

// How far one row's sealed meta could be opened on this computer.
struct NativeOpenedShared {
    // The case without its payload, for entries.
    enum class Kind {
        opened,
        waiting,
        locked
    };

    Kind kind = Kind::waiting;
    SharedMeta meta; // opened only

    static NativeOpenedShared opened(SharedMeta meta) { return {Kind::opened, std::move(meta)}; }
    // Nothing to open yet: no key is wrapped for this writer.
    static NativeOpenedShared waiting() { return {Kind::waiting, {}}; }
    // A wrapped key is there but the meta does not open here.
    static NativeOpenedShared locked() { return {Kind::locked, {}}; }

    bool isOpened() const { return kind == Kind::opened; }

    friend bool operator==(const NativeOpenedShared& a, const NativeOpenedShared& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind != Kind::opened
            || (NativeSharedText::same(a.meta.title, b.meta.title) && a.meta.pages == b.meta.pages
                && a.meta.words == b.meta.words);
    }
};

inline size_t qHash(NativeOpenedShared::Kind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}
