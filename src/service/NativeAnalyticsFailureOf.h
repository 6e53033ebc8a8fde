#pragma once

#include "reporting/analytics/NativeAnalyticsEnum.h"

#include <optional>

class NativeAnyError;

// What the application has at hand, turned into property values (the refusal reason of a shared
// script's status is the shared area's NativeAnalyticsRefusal).
namespace NativeAnalyticsFailureOf {
// The failure category of any error; never absent (`unknown` last). A time-out of the service client's
// own clock counts as a time-out, not as a cancellation.
NativeAnalyticsFailure from(const NativeAnyError& error);
} // namespace NativeAnalyticsFailureOf
