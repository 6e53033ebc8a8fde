#pragma once

#include <QString>

#include <optional>

// Why a waiting member's key wrap is held back rather than sealed.
enum class NativeWrapHold {
    invalidKey,   // the key the service lists for the member fails the key checks
    olderKey,     // the listed key is not the member's newest trusted key
    unauthorized, // the script's membership record does not allow wrapping to this user
};

namespace NativeWrapHolds {

// "invalid-key", "older-key", "unauthorized".
QString rawValue(NativeWrapHold hold);
std::optional<NativeWrapHold> fromRawValue(const QString& raw);

} // namespace NativeWrapHolds
