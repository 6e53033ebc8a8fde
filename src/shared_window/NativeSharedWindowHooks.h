#pragma once

#include <functional>
#include <memory>

class NativeSharedMetaUploader;
class NativeSharedSession;

// What the application gives its shared script windows (absent parts do nothing). The application owns
// one and hands it to every window it binds; a window reads it at each use, so a part filled in or
// cleared later reaches the windows already open.
struct NativeSharedWindowHooks {
    // The session's uploader of the sealed title/page/word summary; none: no summary is sent.
    std::function<std::shared_ptr<NativeSharedMetaUploader>(NativeSharedSession&)> metaUploader;
    // The status views' actions.
    std::function<void()> checkForUpdates;
    std::function<void()> showLibrary;
    std::function<void()> askToSignIn;
};
