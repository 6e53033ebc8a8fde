/*
 * Maps each failure case to the text of its own enumerator.
 */
#include "shared_keys/NativeIdentitySessionError.h"

QString nativeIdentitySessionErrorName(NativeIdentitySessionError error)
{
    switch (error) {
    case NativeIdentitySessionError::collaborationOff:
        return QStringLiteral("collaborationOff");
    case NativeIdentitySessionError::encryptionOff:
        return QStringLiteral("encryptionOff");
    case NativeIdentitySessionError::offline:
        return QStringLiteral("offline");
    case NativeIdentitySessionError::unavailable:
        return QStringLiteral("unavailable");
    case NativeIdentitySessionError::unreadable:
        return QStringLiteral("unreadable");
    case NativeIdentitySessionError::invalidRequest:
        return QStringLiteral("invalidRequest");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; with no default
    // label above, a compiler can warn about a case left out.
    return QStringLiteral("unavailable");
}
