#pragma once

#include "service/NativeSharedTransport.h"

#include <functional>
#include <memory>

// The transport over the collaboration calls: asks the token provider anew for every operation, then hands
// the operation to the calls unchanged. No retry, no caching, no translation of errors; a provider that
// fails ends the operation with its error before anything is sent.
class NativeSharedHTTPTransport final : public NativeSharedTransport {
public:
    // Yields the current session token; safe to call from any thread.
    using TokenProvider = std::function<QCoro::Task<NativeCollaborationResult<QString>>()>;

    NativeSharedHTTPTransport(std::shared_ptr<const NativeCollaborationAPI> api, TokenProvider token);

    const std::shared_ptr<const NativeCollaborationAPI>& api() const { return m_api; }

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString documentId) const override;
    Task<NativeSharedChangesPage> changes(QString documentId, qint64 after) const override;
    Task<NativePostedChange> postChange(QString documentId, NativeSharedChangeUpload upload) const override;
    Task<void> putSnapshot(QString documentId, NativeSharedSnapshotUpload upload) const override;
    Task<void> rotate(QString documentId, NativeRotationUpload upload) const override;

private:
    std::shared_ptr<const NativeCollaborationAPI> m_api;
    TokenProvider m_token;
};
