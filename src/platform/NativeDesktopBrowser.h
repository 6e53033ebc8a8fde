#pragma once

#include <functional>

class QUrl;

// Opens a page in the desktop's browser without waiting for it. The desktop's opener, xdg-open, starts at
// once and only learns afterwards whether any browser took the page (with none it exits non-zero), so the
// answer comes through `finished`, always later than the call and on the calling thread. Without xdg-open,
// Qt's own ways to a browser are tried at once instead. The page goes to xdg-open as one argument, never
// through a shell.
namespace NativeDesktopBrowser {

// False when no way to a browser could be started (`finished` is not called then); otherwise `finished`
// says whether the browser took the page.
bool open(const QUrl& page, std::function<void(bool opened)> finished);

} // namespace NativeDesktopBrowser
