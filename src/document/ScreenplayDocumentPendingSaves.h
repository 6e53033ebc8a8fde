#pragma once

// The saves of one document whose snapshot the save queue has not yet written. Shared between the main
// thread, which adds a snapshot when a save begins, and the save queue, which takes the oldest when it
// writes; a write job holds it, so it outlives a document that closes while saving.
#include "document/ScreenplayDocument.h"

#include <QMutex>
#include <QUuid>

struct ScreenplayDocument::PendingSaves {
    struct PendingSave {
        QUuid id;
        QuirewellDocumentModel model;
    };

    QUuid add(QuirewellDocumentModel model)
    {
        const QUuid id = QUuid::createUuid();
        QMutexLocker locker(&lock);
        saves.append({id, std::move(model)});
        return id;
    }

    std::optional<PendingSave> takeOldest()
    {
        QMutexLocker locker(&lock);
        if (saves.isEmpty())
            return std::nullopt;
        return saves.takeFirst();
    }

    void remove(const QUuid& id)
    {
        QMutexLocker locker(&lock);
        saves.removeIf([&](const PendingSave& save) { return save.id == id; });
    }

    int count() const
    {
        QMutexLocker locker(&lock);
        return int(saves.size());
    }

    mutable QMutex lock;
    QList<PendingSave> saves; // oldest first
};
