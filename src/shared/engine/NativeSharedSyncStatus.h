#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What the window shows of a shared script's sync. The texts are fixed: they are written and read back.
enum class NativeSharedSyncStatus {
    opening,
    saved,
    saving,
    offline,
    waitingForKey,
    readOnlyPending,
    inTrash,
    tooLarge,
    snapshotUnreadable,
    removed,
    needsUpdate,
};

// "opening", "saved", "saving", "offline", "waiting-for-key", "read-only-pending", "in-trash", "too-large",
// "snapshot-unreadable", "removed", "needs-update".
QString rawValue(NativeSharedSyncStatus status);
// Exact match only: other capitals, the case's own name or an empty text give nothing.
std::optional<NativeSharedSyncStatus> sharedSyncStatus(QStringView raw);
