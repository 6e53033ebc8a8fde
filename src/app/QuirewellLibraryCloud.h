#pragma once

#include <functional>

class CloudDocumentLibrary;
class CloudEncryptionNotices;
class LibraryWindow;
class NativeAccessController;
class NativeAnalytics;
class NativeCloudNotifications;
class NativeEncryptionController;
class NativeCloudSyncCoordinator;
class QWidget;
class SharedWithYouSource;
class UpdateService;

// Gives the library window its cloud half: the application's cloud library and coordinator, the
// account and encryption controllers, the update check and the encryption screens' parts. Nothing
// when the cloud library has not been made.
namespace QuirewellLibraryCloud {

// The cloud half shows `library`, lists `shared` (the shared-with-you library) and follows `coordinator`
// (either may be none) and the application's cloud `notifications` (none: only its own refreshes);
// `showSignIn` brings the settings window forward on its Account tab and gives it.
void attach(LibraryWindow& window, CloudDocumentLibrary* library, NativeAccessController* access,
            NativeEncryptionController* encryption, SharedWithYouSource* shared,
            NativeCloudSyncCoordinator* coordinator, UpdateService* updates, NativeAnalytics* analytics,
            NativeCloudNotifications* notifications, std::function<QWidget*()> showSignIn);

// Keeps the older-scripts card's counts to what `library` lists in plain.
void followReadableCounts(CloudEncryptionNotices& notices, CloudDocumentLibrary* library);

} // namespace QuirewellLibraryCloud
