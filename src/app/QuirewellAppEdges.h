#pragma once

#include "app/NativeUpdateEdges.h"

#include <memory>
#include <optional>

class NativeKeychainBackend;
class NativeSharedClock;

// What the application takes from outside the program, in place of the system's; none of it set is the
// program as it ships. A test's application stands its own fakes here, and they go with its assembly.
struct QuirewellAppEdges {
    // The clock the cloud sync's retries, checks and live channel run on, handed on to the shared
    // sessions it makes; none: the system's.
    std::shared_ptr<NativeSharedClock> cloudClock;
    // The software updates' build information, certificates and clock; none: the program's own.
    std::optional<NativeUpdateEdges> updates;
    // The keyring the session token and the account-key copies are kept in; none: the system keyring.
    std::shared_ptr<NativeKeychainBackend> keyring;
};
