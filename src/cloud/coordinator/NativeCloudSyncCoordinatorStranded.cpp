// Stranded saves of scripts that became shared, through the coordinator's share operations.
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"

#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeCoordinatorSharing.h"

QCoro::Task<std::optional<QString>>
NativeCloudSyncCoordinator::takeInStranded(std::shared_ptr<CloudSharedSessionControl> session)
{
    // Only a session that shows its engine and access can take saves in.
    auto shared = std::dynamic_pointer_cast<CloudSharedSession>(session);
    if (!shared)
        co_return std::nullopt;
    auto takingIn = NativeCoordinatorSharing::of(*this).takeInStranded(std::move(shared));
    std::optional<QString> notice = co_await takingIn;
    co_return notice;
}

void NativeCloudSyncCoordinator::forgetSharedPrivateScript(const QString& documentId)
{
    NativeCoordinatorSharing::of(*this).forgetSharedPrivateScript(documentId);
}
