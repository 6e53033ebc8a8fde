#pragma once

#include "reporting/analytics/NativeAnalyticsEnum.h"

#include <optional>

class NativeAnyError;
enum class NativeSharedSyncStatus;

// What the application has at hand, turned into property values.
namespace NativeAnalyticsFailureOf {
// The failure category of any error; never absent (`unknown` last). A time-out of the service client's
// own clock counts as a time-out, not as a cancellation.
NativeAnalyticsFailure from(const NativeAnyError& error);
} // namespace NativeAnalyticsFailureOf

namespace NativeAnalyticsRefusal {
// Only a change into a refusing status gives a reason.
std::optional<NativeAnalyticsRefusalReason> move(std::optional<NativeSharedSyncStatus> from,
                                                 std::optional<NativeSharedSyncStatus> to);
} // namespace NativeAnalyticsRefusal
