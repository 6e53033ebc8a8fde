/*
 * Maps sync statuses to their fixed texts and back through one table, so both directions agree as
 * long as each status and each text stands in it once.
 */
#include "shared/engine/NativeSharedSyncStatus.h"

#include <array>
#include <utility>

namespace {

// The count must equal the number of rows: fewer rows would leave entries with a null text, which
// an empty `raw` would match.
constexpr std::array<std::pair<NativeSharedSyncStatus, const char*>, 11> texts{{
    {NativeSharedSyncStatus::opening, "opening"},
    {NativeSharedSyncStatus::saved, "saved"},
    {NativeSharedSyncStatus::saving, "saving"},
    {NativeSharedSyncStatus::offline, "offline"},
    {NativeSharedSyncStatus::waitingForKey, "waiting-for-key"},
    {NativeSharedSyncStatus::readOnlyPending, "read-only-pending"},
    {NativeSharedSyncStatus::inTrash, "in-trash"},
    {NativeSharedSyncStatus::tooLarge, "too-large"},
    {NativeSharedSyncStatus::snapshotUnreadable, "snapshot-unreadable"},
    {NativeSharedSyncStatus::removed, "removed"},
    {NativeSharedSyncStatus::needsUpdate, "needs-update"},
}};

} // namespace

QString rawValue(NativeSharedSyncStatus status)
{
    for (const auto& [each, text] : texts) {
        if (each == status)
            return QString::fromLatin1(text);
    }
    // A status without a row gives a null string.
    return {};
}

std::optional<NativeSharedSyncStatus> sharedSyncStatus(QStringView raw)
{
    for (const auto& [each, text] : texts) {
        if (raw == QLatin1StringView(text))
            return each;
    }
    return std::nullopt;
}
