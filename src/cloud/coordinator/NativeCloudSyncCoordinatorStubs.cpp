// Operations not built yet: each answers as if cloud storage were not available now. Their owners replace
// them with their own files.

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/coordinator/NativeSharedSessions.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "service/NativeSharedLibraryRow.h"

namespace {

NativeAnyError notBuiltYet()
{
    return NativeCloudScriptSyncError::unavailable(QStringLiteral("Quirewell Cloud isn't available on this Mac right now."));
}

} // namespace

// ---- Opening

QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudSyncCoordinator::openShared(NativeSharedLibraryRow)
{
    co_return std::unexpected(notBuiltYet());
}

QCoro::Task<std::expected<std::shared_ptr<NativeSharedSession>, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedSession(NativeSharedLibraryRow)
{
    co_return std::unexpected(notBuiltYet());
}

void NativeCloudSyncCoordinator::sharedAccountSignedIn(const QString&) {}

QCoro::Task<std::expected<ScreenplayDocument*, NativeAnyError>>
NativeCloudSyncCoordinator::openSharedWindow(NativeSharedLibraryRow, QString)
{
    co_return std::unexpected(notBuiltYet());
}
