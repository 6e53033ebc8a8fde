#pragma once

// What the application gives the window of every shared script, beyond its own windows and buttons: the
// session's uploader of the sealed title, page and word summary (the collaborators' lists show it), and the
// Listen and Analysis tools that hide while someone on the script turned them off. Installed at launch;
// a program that opens shared scripts without the rest of the application installs the same.
struct NativeSharedWindowHooks;
struct ScreenplayWindowServices;

namespace QuirewellSharedWindowParts {

// The uploader goes into `hooks`, the tools into `services`.
void install(ScreenplayWindowServices& services, NativeSharedWindowHooks& hooks);

} // namespace QuirewellSharedWindowParts
