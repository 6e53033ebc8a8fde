/*
 * Turns the error of a failed opening or approval into the one sentence the user reads, by asking
 * whether it holds a sync error or an identity error and then looking at its kind.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "shared_keys/NativeIdentitySessionError.h"
#include "service/NativeSharedSyncError.h"

QString NativeSharedLibrary::openFailure(const NativeAnyError& error)
{
    const QString unreachable =
        QStringLiteral("Quirewell can't be reached right now. Try again when you're back online.");
    using Kind = NativeSharedSyncError::Kind;
    // `as` gives null for another type of error, so each branch tests the pointer first. Both
    // error types have an offline case, and both lead to the same sentence.
    if (const auto* sync = error.as<NativeSharedSyncError>(); sync && sync->kind() == Kind::offline)
        return unreachable;
    if (const auto* identity = error.as<NativeIdentitySessionError>()) {
        if (*identity == NativeIdentitySessionError::offline)
            return unreachable;
        if (*identity == NativeIdentitySessionError::encryptionOff)
            return QStringLiteral("Unlock encryption on this computer to open this script.");
    }
    if (const auto* sync = error.as<NativeSharedSyncError>()) {
        if (sync->kind() == Kind::collaborationOff)
            return QStringLiteral("Shared scripts are turned off right now. Your changes are saved on this device.");
        if (sync->kind() == Kind::signedOut)
            return QStringLiteral("You signed out on this computer. Sign in again to keep working on this script.");
    }
    // Whatever was not matched above ends here, including sync and identity errors of other kinds,
    // so the result is never empty.
    return QStringLiteral("This script couldn't be opened here. Try opening it again.");
}
