#pragma once

#include "app/QuirewellServices.h"

#include <memory>

class LibraryNotifications;
class NativeAccessController;
class NativeCloudCredentialStoring;
class NativeCloudNotifications;
class NativeCloudSyncCoordinator;
class NativeEncryptionController;
class NativeKeyDirectories;
class NativeSafetyCodeCache;
class NativeShareSheetRequests;
class NativeSharedSignOutNotice;
class NativeSharedSignOutRun;
class NativeSupportLog;
class NativeUnrecordedInvites;
class QuirewellSharedLibrary;
struct NativeSharedWindowHooks;
struct ScreenplayWindowServices;

// The application's side of shared script windows: what their status buttons do (check for updates,
// the library window, the sign-in screen), the views their document windows show, and the shared part
// of signing out, over the coordinator's windows and the registry of open sessions. The application's
// assembly owns it.
class QuirewellSharedWindows final : public SharedSessionService {
public:
    QuirewellSharedWindows();
    // The windows' check for updates goes with the services it was installed over.
    ~QuirewellSharedWindows() override;

    QuirewellSharedWindows(const QuirewellSharedWindows&) = delete;
    QuirewellSharedWindows& operator=(const QuirewellSharedWindows&) = delete;

    // The lower areas' objects of the assembly that shared windows and their sign-out use; they outlive
    // the windows, and the sign-out holds them weakly.
    struct Objects {
        NativeSharedSignOutNotice* signedOutNotice = nullptr;
        // Where a shared window's "Sign In" asks the library window for its sign-in sheet.
        LibraryNotifications* libraryNotifications = nullptr;
        // The invites not recorded yet, whose signed-out writer's the sign-out forgets.
        std::shared_ptr<NativeUnrecordedInvites> unrecordedInvites;
        // The application's services the windows and the sign-out work over.
        NativeCloudSyncCoordinator* coordinator = nullptr;
        NativeAccessController* access = nullptr;
        NativeEncryptionController* encryption = nullptr;
        QuirewellSharedLibrary* sharedLibrary = nullptr;
        NativeSafetyCodeCache* safetyCodes = nullptr;
        // The book of share-sheet requests the windows' share buttons answer.
        NativeShareSheetRequests* shareSheets = nullptr;
        // Where the sign-out's service client and steps keep their failures, and where the client posts
        // what the service says of the account.
        NativeSupportLog* supportLog = nullptr;
        NativeCloudNotifications* notifications = nullptr;
        // The users' key directories, whose signed-out writer's the sign-out forgets.
        NativeKeyDirectories* keyDirectories = nullptr;
        // The session token's store the sign-out reads.
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        // The script windows' services, which get the shared views, the share button and its progress.
        std::shared_ptr<ScreenplayWindowServices> windowServices;
    };

    // What every shared window of the application is given, empty until `install` fills it in; the
    // registry of shared sessions hands it to each window it binds, which reads it at each use.
    const std::shared_ptr<NativeSharedWindowHooks>& windowHooks() const { return m_hooks; }
    // The application's shared sign-out, over no parts until `install` gives it them; the cloud sync's
    // library waits for the running one.
    const std::shared_ptr<NativeSharedSignOutRun>& signOut() const { return m_signOut; }

    // Fills in the window hooks and installs the window views and the sign-out's parts; `services` are the
    // application's (updates and analytics are read when a button is pressed, and must outlive this).
    void install(const QuirewellServices& services, const Objects& objects);
    // The part of `install` that makes a shared script's window what it is: its shared view and changes
    // button and its Listen and Analysis tools, put into `services`, and its sealed summary, into `hooks`.
    static void installWindowViews(ScreenplayWindowServices& services, NativeSharedWindowHooks& hooks);

    QFuture<void> beginSignOut(const QString& userId) override;

private:
    // Held by the registry's binder and by every window too, which may outlive this.
    const std::shared_ptr<NativeSharedWindowHooks> m_hooks;
    // Held by the cloud sync too, which may outlive this.
    const std::shared_ptr<NativeSharedSignOutRun> m_signOut;
    bool m_installed = false;
    std::shared_ptr<ScreenplayWindowServices> m_windowServices;
};
