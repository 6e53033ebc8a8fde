#pragma once

#include "document/ScriptMeasure.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayDocumentError.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

class ScriptFileOnDisk;

// The saves of one script whose snapshot the save queue has not yet written. Shared between the main
// thread, which adds a snapshot when a save begins, and the save queue, which writes the oldest; a write job
// holds it, so it outlives a script that closes while saving.
class ScriptPendingSaves {
public:
    QUuid add(QuirewellDocumentModel model);
    void remove(const QUuid& id);
    int count() const;

    // On the save queue: writes the oldest snapshot (`fallback` when none waits) to `path`, atomically,
    // its counts taken with `measure` and its time `stamp`. With `onDisk`, the file is written only as it
    // was noted, and its new stat and digest are noted once written.
    std::expected<void, ScreenplayDocumentError> writeOldest(const QString& path, ScriptMeasure& measure,
                                                             const QuirewellDocumentModel& fallback,
                                                             const QDateTime& stamp,
                                                             const std::shared_ptr<ScriptFileOnDisk>& onDisk);

private:
    struct PendingSave {
        QUuid id;
        QuirewellDocumentModel model;
    };

    std::optional<PendingSave> takeOldest();

    mutable QMutex m_lock;
    QList<PendingSave> m_saves; // oldest first
};
