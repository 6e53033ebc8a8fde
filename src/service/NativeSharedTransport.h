#pragma once

#include "service/NativeCollaborationAPI.h"

// How the shared document engine reaches the service for one script: the stored snapshot, the change log,
// posting a change batch, storing a compacted snapshot and rotating the key.
class NativeSharedTransport {
public:
    template<typename T> using Task = QCoro::Task<NativeCollaborationResult<T>>;

    virtual ~NativeSharedTransport() = default;

    virtual Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString documentId) const = 0;
    virtual Task<NativeSharedChangesPage> changes(QString documentId, qint64 after) const = 0;
    virtual Task<NativePostedChange> postChange(QString documentId, NativeSharedChangeUpload upload) const = 0;
    virtual Task<void> putSnapshot(QString documentId, NativeSharedSnapshotUpload upload) const = 0;
    virtual Task<void> rotate(QString documentId, NativeRotationUpload upload) const = 0;
};
