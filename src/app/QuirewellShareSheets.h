#pragma once

// The Share button of every script window and the first-share progress panel over its workspace, over
// the application's cloud sync coordinator and encryption controller.
class NativeCloudSyncCoordinator;
class NativeEncryptionController;
class NativeSafetyCodeCache;
class NativeShareSheetRequests;

namespace QuirewellShareSheets {

// Each outlives the windows (the safety codes may be none: each sheet keeps its own). The share buttons
// open their sheet when `requests` asks for their script.
void install(NativeCloudSyncCoordinator& coordinator, NativeEncryptionController& encryption,
             NativeSafetyCodeCache* safetyCodes, NativeShareSheetRequests* requests);

} // namespace QuirewellShareSheets
