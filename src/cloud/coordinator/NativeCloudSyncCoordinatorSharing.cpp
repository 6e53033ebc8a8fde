// The first share, through the coordinator's share operations.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"
#include "document/ScreenplayDocument.h"

QCoro::Task<void> NativeCloudSyncCoordinator::share(ScreenplayDocument* document)
{
    auto sharing = NativeCoordinatorSharing::of(*this).share(QPointer<ScreenplayDocument>(document));
    co_await sharing;
}
