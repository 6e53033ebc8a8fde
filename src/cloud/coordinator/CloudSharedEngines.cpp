/*
 * Gives the base registry its inert answers: opening fails with an error value, lookup finds no
 * session and binding reports false. An override can replace them one by one.
 */
#include "cloud/coordinator/CloudSharedEngines.h"

#include "service/NativeSharedSyncError.h"

QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>>
CloudSharedEngines::open(const NativeSharedLibraryRow&, const QString&)
{
    // The refusal arrives as the task's result, not as an exception.
    co_return std::unexpected(NativeAnyError(NativeSharedSyncError::collaborationOff()));
}

std::shared_ptr<CloudSharedSessionControl> CloudSharedEngines::session(const ScreenplayDocument&) const
{
    return {};
}

bool CloudSharedEngines::bind(ScreenplayDocument&, const std::shared_ptr<CloudSharedSessionControl>&,
                              const NativeSharedLibraryRow&, const std::optional<NativeSharedOpened>&)
{
    return false;
}
