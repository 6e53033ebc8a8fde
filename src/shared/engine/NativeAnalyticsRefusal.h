#pragma once

#include "reporting/analytics/NativeAnalyticsEnum.h"

#include <optional>

enum class NativeSharedSyncStatus;

// The refusal reason a usage event reports for a shared script's sync status.
namespace NativeAnalyticsRefusal {
// Only a change into a refusing status gives a reason.
std::optional<NativeAnalyticsRefusalReason> move(std::optional<NativeSharedSyncStatus> from,
                                                 std::optional<NativeSharedSyncStatus> to);
} // namespace NativeAnalyticsRefusal
