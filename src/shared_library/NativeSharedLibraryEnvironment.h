#pragma once

#include <functional>

class NativeCloudLiveUpdates;
class NativeCloudSyncCoordinator;
class NativeSharedLibrary;
class QObject;

// How the library observes the application: `listen` starts the observers for a library and answers the
// function that stops them. Everything runs on the main thread.
struct NativeSharedLibraryEnvironment {
    std::function<std::function<void()>(NativeSharedLibrary& library)> listen;

    // The application's: the application becoming active, the coordinator's library-changed signal and its
    // live-update connection coming back (with no coordinator, only the application becoming active).
    static NativeSharedLibraryEnvironment system(NativeCloudSyncCoordinator* coordinator);
    // The same observers over a given signal source and live connection (either may be absent).
    static NativeSharedLibraryEnvironment observing(QObject* libraryChanged, NativeCloudLiveUpdates* live);
    // Observes nothing.
    static NativeSharedLibraryEnvironment none();
};
