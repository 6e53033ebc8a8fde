#pragma once

#include <memory>

// The Share button of every script window and the first-share progress panel over its workspace, over
// the application's cloud sync coordinator and encryption controller.
class NativeCloudSyncCoordinator;
class NativeEncryptionController;
class NativeSafetyCodeCache;
class NativeShareSheetRequests;
struct ScreenplayWindowServices;

namespace QuirewellShareSheets {

// Puts them into `services`. Each outlives the windows (the safety codes may be none: each sheet keeps its
// own). The share buttons open their sheet when `requests` asks for their script; a sheet the writer left
// brings the library window forward with the services' `showLibrary` of that moment.
void install(const std::shared_ptr<ScreenplayWindowServices>& services, NativeCloudSyncCoordinator& coordinator,
             NativeEncryptionController& encryption, NativeSafetyCodeCache* safetyCodes,
             NativeShareSheetRequests* requests);

} // namespace QuirewellShareSheets
