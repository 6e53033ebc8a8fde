#pragma once

#include "cloud/sharing/CloudSharingServices.h"

class NativeCloudSharing;
class NativeCloudSyncCoordinator;

// The coordinator's share operations: one NativeCloudSharing per coordinator, made on first use with the
// coordinator as its host. Main thread only.
namespace NativeCoordinatorSharing {

// Hands the share operations the application's services (environment, sessions, stranded-draft import,
// first share). Until then a share cannot start, a follow waits and stranded saves stay.
void install(NativeCloudSyncCoordinator& coordinator, CloudSharingServices services);
NativeCloudSharing& of(NativeCloudSyncCoordinator& coordinator);

} // namespace NativeCoordinatorSharing
