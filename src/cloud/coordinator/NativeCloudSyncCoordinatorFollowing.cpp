// Following scripts that became shared, through the coordinator's share operations.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"

// Hands each call to the share operations that NativeCoordinatorSharing::of finds for this
// coordinator and keeps no state here. The two coroutines wait for the operation to end, so
// whoever awaits them goes on only when the follow or the retry is finished.
void NativeCloudSyncCoordinator::scriptMovedToShared(const QString& documentId)
{
    NativeCoordinatorSharing::of(*this).scriptMovedToShared(documentId);
}

QCoro::Task<ScreenplayDocument*> NativeCloudSyncCoordinator::followToShared(QString documentId,
                                                                            std::optional<NativeSharedLibraryRow> row)
{
    auto following = NativeCoordinatorSharing::of(*this).followToShared(std::move(documentId), std::move(row));
    ScreenplayDocument* shown = co_await following;
    co_return shown;
}

QCoro::Task<void> NativeCloudSyncCoordinator::retryWaitingFollows()
{
    auto retrying = NativeCoordinatorSharing::of(*this).retryWaitingFollows();
    co_await retrying;
}
