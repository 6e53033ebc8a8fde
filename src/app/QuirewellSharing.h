#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <memory>

class NativeAccessController;
class NativeEncryptionController;
class NativeIdentityRequests;
class NativeSharedEngines;

// What the application hands the coordinator's share operations: the share environment over the signed-in
// account, the encryption controller's key, the service client and the keyring's session token; the
// registry of shared sessions; the stranded-draft import; and the first share.
namespace QuirewellSharing {

// The identity key pair comes through `identities` (which outlives the services); none: nothing is shared.
CloudSharingServices services(NativeAccessController* access, NativeEncryptionController* encryption,
                              std::shared_ptr<NativeSharedEngines> registry, NativeIdentityRequests* identities);

} // namespace QuirewellSharing
