#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <memory>

class NativeAccessController;
class NativeEncryptionController;
class NativeIdentityRequests;
class NativeShareSheetRequests;
class NativeSharedEngines;

// What the application hands the coordinator's share operations: the share environment over the signed-in
// account, the encryption controller's key, the service client and the keyring's session token; the
// registry of shared sessions; the stranded-draft import; and the first share.
namespace QuirewellSharing {

// The identity key pair comes through `identities` (which outlives the services); none: nothing is shared.
// A newly shared script's window is asked to open its share sheet through `shareSheets`, the book the
// windows' share buttons read (it outlives the services too).
CloudSharingServices services(NativeAccessController* access, NativeEncryptionController* encryption,
                              std::shared_ptr<NativeSharedEngines> registry, NativeIdentityRequests* identities,
                              NativeShareSheetRequests* shareSheets);

} // namespace QuirewellSharing
