#pragma once

#include "shared_keys/NativeOlderJudgement.h"

#include <variant>

// What a verification page offers for its member's listed key.
struct NativeVerifyOffer {
    // The listed key is older than a key known for the member, or may be: nothing to verify.
    struct Older {
        NativeOlderJudgement judgement;
        friend bool operator==(const Older&, const Older&) = default;
    };
    // The key is unusable, or the key directory couldn't be read.
    struct None {
        friend bool operator==(None, None) { return true; }
    };
    // The member's trusted key, already marked verified.
    struct Verified {
        friend bool operator==(Verified, Verified) { return true; }
    };
    // The key may be marked verified.
    struct Mark {
        friend bool operator==(Mark, Mark) { return true; }
    };

    std::variant<Older, None, Verified, Mark> value = None{};

    friend bool operator==(const NativeVerifyOffer&, const NativeVerifyOffer&) = default;
};
