#pragma once

#include "shared/engine/NativeSharedOutboxEntry.h"

#include <QList>

#include <algorithm>

// The order every outbox listing of the test stores gives: queuedAt, then batchId as text; stable.
inline void sortOutbox(QList<NativeSharedOutboxEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.queuedAt != b.queuedAt)
            return a.queuedAt < b.queuedAt;
        return QStringView(a.batchId).compare(QStringView(b.batchId)) < 0;
    });
}
