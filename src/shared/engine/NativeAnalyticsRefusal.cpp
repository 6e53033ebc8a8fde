/*
 * Maps a move between sync statuses to the refusal reason to report, or to none when the new
 * status is no refusal.
 */
#include "shared/engine/NativeAnalyticsRefusal.h"

#include "shared/engine/NativeSharedSyncStatus.h"

std::optional<NativeAnalyticsRefusalReason> NativeAnalyticsRefusal::move(std::optional<NativeSharedSyncStatus> from,
                                                                         std::optional<NativeSharedSyncStatus> to)
{
    // A status set again gives nothing, so it is not reported twice; a first status does count, so
    // none to tooLarge gives tooLarge.
    if (!to || from == to)
        return std::nullopt;
    switch (*to) {
    case NativeSharedSyncStatus::inTrash:
        return NativeAnalyticsRefusalReason::scriptInTrash;
    case NativeSharedSyncStatus::tooLarge:
        return NativeAnalyticsRefusalReason::tooLarge;
    case NativeSharedSyncStatus::removed:
        return NativeAnalyticsRefusalReason::notAMember;
    case NativeSharedSyncStatus::needsUpdate:
        return NativeAnalyticsRefusalReason::needsUpdate;
    default:
        return std::nullopt;
    }
}
