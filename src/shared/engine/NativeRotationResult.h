#pragma once

// The answer of a key rotation, for the session to decide whether and when to try again.
enum class NativeRotationResult {
    rotated,
    alreadyRotated,
    retryLater,
    refused
};
