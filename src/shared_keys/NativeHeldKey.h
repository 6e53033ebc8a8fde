#pragma once

#include "shared/engine/NativeSharedDocumentKey.h"

#include <optional>

// What this member holds for one generation of a script's key.
struct NativeHeldKey {
    enum class Kind {
        key,        // open
        unopenable, // a kept box is there but cannot be read or opened
        notHeld,    // nothing kept
    };

    Kind kind = Kind::notHeld;
    std::optional<NativeSharedDocumentKey> value; // with `key` only

    static NativeHeldKey of(NativeSharedDocumentKey key) { return {Kind::key, std::move(key)}; }
    static NativeHeldKey unopenable() { return {Kind::unopenable, std::nullopt}; }
    static NativeHeldKey notHeld() { return {Kind::notHeld, std::nullopt}; }

    friend bool operator==(const NativeHeldKey& a, const NativeHeldKey& b)
    {
        return a.kind == b.kind && a.value == b.value;
    }
};
