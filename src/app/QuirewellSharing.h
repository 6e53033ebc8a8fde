#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <memory>

class NativeAccessController;
class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeEncryptionController;
class NativeIdentityRequests;
class NativeShareSheetRequests;
class NativeSharedEngines;
class NativeSupportLog;

// What the application hands the coordinator's share operations: the share environment over the signed-in
// account, the encryption controller's key, the service client and the keyring's session token; the
// registry of shared sessions; the stranded-draft import; and the first share.
namespace QuirewellSharing {

// The application's objects the share operations use; each outlives the services.
struct Objects {
    // The identity key pair comes through them; none: nothing is shared.
    NativeIdentityRequests* identities = nullptr;
    // Where a newly shared script's window is asked to open its share sheet: the book the windows' share
    // buttons read.
    NativeShareSheetRequests* shareSheets = nullptr;
    // Where the service clients keep their failures.
    NativeSupportLog* supportLog = nullptr;
    // Where a share tells the cloud library to look again; none: nobody is told.
    NativeCloudNotifications* notifications = nullptr;
    // The session token's store.
    std::shared_ptr<NativeCloudCredentialStoring> credentials;
};

CloudSharingServices services(NativeAccessController* access, NativeEncryptionController* encryption,
                              std::shared_ptr<NativeSharedEngines> registry, Objects objects);

} // namespace QuirewellSharing
