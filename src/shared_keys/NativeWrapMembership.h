#pragma once

#include "shared/membership/NativeSharedMembership.h"

#include <optional>

// What a wrap run knows of one script's membership record: the record, the certainty that the script
// holds none (no member may be wrapped to), or nothing at all now (its members are tried again later).
struct NativeWrapMembership {
    enum class Kind {
        record,
        noRecord,
        unreadable
    };

    Kind kind = Kind::unreadable;
    NativeSharedMembership membership; // record only

    static NativeWrapMembership record(NativeSharedMembership membership)
    {
        return {Kind::record, std::move(membership)};
    }
    static NativeWrapMembership noRecord() { return {Kind::noRecord, {}}; }
    static NativeWrapMembership unreadable() { return {Kind::unreadable, {}}; }

    // The record when there is one; none for both other kinds.
    std::optional<NativeSharedMembership> recorded() const
    {
        return kind == Kind::record ? std::optional(membership) : std::nullopt;
    }

    friend bool operator==(const NativeWrapMembership&, const NativeWrapMembership&) = default;
};
