#pragma once

#include <functional>

class CloudDocumentLibrary;
class NativeCloudSyncCoordinator;
class NativeEncryptionController;

// What the cloud needs from the service and could not have when it asked (the encryption status and the
// listing, as when the application started with the service out of reach) is asked for again on the
// coordinator's retry back-off (and when the network returns), until the service answers; once the key unlocks, the waiting saves go up.
// The same back-off as a failed upload's, whatever the state at start. Main thread only.
namespace QuirewellCloudReconnect {

// `library` gives the cloud library once made (none before).
void install(NativeCloudSyncCoordinator& coordinator, NativeEncryptionController& encryption,
             std::function<CloudDocumentLibrary*()> library);

} // namespace QuirewellCloudReconnect
