#pragma once

#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedTransport.h"

#include <functional>
#include <memory>

// The engine's transport of a session: every call goes to the service unchanged, and every shared-sync
// error it meets is also told to the session (`heard`, any thread).
class SessionTransport final : public NativeSharedTransport {
public:
    SessionTransport(std::shared_ptr<NativeSharedTransport> base,
                     std::function<void(const NativeSharedSyncError&)> heard);

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString documentId) const override;
    Task<NativeSharedChangesPage> changes(QString documentId, qint64 after) const override;
    Task<NativePostedChange> postChange(QString documentId, NativeSharedChangeUpload upload) const override;
    Task<void> putSnapshot(QString documentId, NativeSharedSnapshotUpload upload) const override;
    Task<void> rotate(QString documentId, NativeRotationUpload upload) const override;

    const std::shared_ptr<NativeSharedTransport>& base() const { return m_base; }

private:
    template<typename T> NativeCollaborationResult<T> told(NativeCollaborationResult<T> result) const;

    std::shared_ptr<NativeSharedTransport> m_base;
    std::function<void(const NativeSharedSyncError&)> m_heard;
};
