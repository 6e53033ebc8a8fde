#pragma once

#include "platform/QuirewellAppInformation.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>

class NativeSharedClock;

// What the software updates take from outside the program in place of the information resource and the
// system's certificates. The program as it ships sets none: a test stands in a packaged build whose feed
// is served by a server of its own.
struct NativeUpdateEdges {
    QuirewellAppInformation information;
    std::optional<QSslConfiguration> tls;
    // The clock of the updater's own checks; the system's when unset.
    std::shared_ptr<NativeSharedClock> clock;
};
