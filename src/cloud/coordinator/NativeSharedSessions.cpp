/*
 * Answers each request for a shared session with a refusal: opening gives the collaboration-off
 * error, looking one up gives null and binding gives false, so callers need a path for all three.
 */
#include "cloud/coordinator/NativeSharedSessions.h"

#include "service/NativeSharedSyncError.h"

QCoro::Task<std::expected<NativeSharedSessionRef, NativeAnyError>> NativeSharedEngines::open(const NativeSharedLibraryRow&, const QString&)
{
    co_return std::unexpected(NativeAnyError(NativeSharedSyncError::collaborationOff()));
}

std::shared_ptr<NativeSharedSession> NativeSharedEngines::session(const ScreenplayDocument&) const
{
    return {};
}

bool NativeSharedEngines::bind(ScreenplayDocument&, const std::shared_ptr<NativeSharedSession>&,
                               const NativeSharedLibraryRow&, const std::optional<NativeSharedOpened>&)
{
    return false;
}
