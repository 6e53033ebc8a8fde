#pragma once

// Where a member's key was seen: in a member list, or among the members waiting for a key wrap.
enum class NativeKeySource {
    list,
    invite
};
