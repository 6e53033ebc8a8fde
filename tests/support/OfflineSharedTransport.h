/*
 * Answers each transport call with the same offline error and looks at none of the arguments, so
 * callers can be tested on their path without a network.
 */
#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeSharedSyncError.h"
#include "service/NativeSharedTransport.h"

// A service that is never reached: every call fails as offline.
class OfflineSharedTransport final : public NativeSharedTransport {
public:
    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override { co_return offline(); }
    Task<NativeSharedChangesPage> changes(QString, qint64) const override { co_return offline(); }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload) const override { co_return offline(); }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override { co_return offline(); }
    Task<void> rotate(QString, NativeRotationUpload) const override { co_return offline(); }

private:
    // Returns a bare std::unexpected, which converts to the result of each call above whatever its
    // value type, so one helper serves them all.
    static std::unexpected<NativeAnyError> offline()
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }
};
