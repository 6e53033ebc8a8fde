#pragma once

// A listed identity key against what this writer knows of its user's keys.
enum class NativeKeyStanding {
    firstSeen, // no trusted key of that user yet
    trusted,   // one of the user's trusted keys, not verified
    verified,  // one of the user's trusted keys, verified by safety code
    changed,   // the user has trusted keys and this is none of them
    invalid,   // the user id or the key failed the checks
};
