#pragma once

#include <functional>

class NativeSharedSession;

// What a session asks of the running application. Both operations run on the main thread.
struct NativeSharedSessionEnvironment {
    // Whether the application is active.
    std::function<bool()> isActive;
    // Starts reporting to `session` (held weakly) that the application became active, that the network came
    // back and that the computer woke; answers the operation that stops reporting.
    std::function<std::function<void()>(NativeSharedSession& session)> listen;

    // The running application: its active state (true without a GUI application), the network path coming
    // back online, and a wake noticed as the wall clock jumping ahead of the monotonic one.
    static NativeSharedSessionEnvironment system();
    // Always active, never reports anything.
    static NativeSharedSessionEnvironment quiet();
};
