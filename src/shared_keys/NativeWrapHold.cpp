/*
 * Turns hold reasons into text and back, with the spellings kept in rawValue alone; fromRawValue
 * compares against its output.
 */
#include "shared_keys/NativeWrapHold.h"

using namespace Qt::StringLiterals;

namespace NativeWrapHolds {

QString rawValue(NativeWrapHold hold)
{
    switch (hold) {
    case NativeWrapHold::invalidKey:
        return u"invalid-key"_s;
    case NativeWrapHold::olderKey:
        return u"older-key"_s;
    case NativeWrapHold::unauthorized:
        break;
    }
    return u"unauthorized"_s;
}

std::optional<NativeWrapHold> fromRawValue(const QString& raw)
{
    // A new reason must join this list too, or its text would not parse back. Matching is exact,
    // case included.
    for (NativeWrapHold hold : {NativeWrapHold::invalidKey, NativeWrapHold::olderKey, NativeWrapHold::unauthorized}) {
        if (rawValue(hold) == raw)
            return hold;
    }
    return std::nullopt;
}

} // namespace NativeWrapHolds
