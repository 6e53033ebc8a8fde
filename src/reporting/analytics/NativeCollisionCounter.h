#pragma once

#include <QList>
#include <QSet>

#include <optional>

// Counts the collisions a shared session newly shows: ids not in the previous report.
struct NativeCollisionCounter {
    std::optional<QSet<qint64>> shown;

    // 0 for the first report; replaces the remembered set with `ids`.
    qsizetype record(const QList<qint64>& ids)
    {
        const QSet<qint64> now(ids.cbegin(), ids.cend());
        qsizetype fresh = 0;
        if (shown) {
            for (const qint64 id : now)
                fresh += shown->contains(id) ? 0 : 1;
        }
        shown = now;
        return fresh;
    }
};
