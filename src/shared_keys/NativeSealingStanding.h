#pragma once

// A listed identity key as a key to seal to: the cases of NativeKeyStanding, and `older` for a trusted key
// that is not its user's newest trusted key.
enum class NativeSealingStanding {
    firstSeen,
    trusted,
    verified,
    changed,
    invalid,
    older
};
