#pragma once

#include <QString>

// Why the writer's identity key pair could not be had. No payloads: callers choose their words from the
// case alone.
enum class NativeIdentitySessionError {
    // The service answered that collaboration is off.
    collaborationOff,
    // A first publish was refused with "identity_key_missing": encryption isn't set up yet.
    encryptionOff,
    // The service can't be reached and no usable local copy exists.
    offline,
    // Any other failure of the service or of making a key.
    unavailable,
    // A record that doesn't decode or open, or three publishing tries that didn't settle.
    unreadable,
    // The service refused a publish as an invalid request.
    invalidRequest,
};

// The case's name, for logs.
QString nativeIdentitySessionErrorName(NativeIdentitySessionError error);
