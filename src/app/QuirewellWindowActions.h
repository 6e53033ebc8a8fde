#pragma once

#include <functional>

class NativeLaunchSession;
class QWidget;

// Reaches the library window without holding it. Main thread only.
namespace QuirewellWindowActions {

// The library window: the first top-level widget whose object name is "library", else the first main
// window titled "Quirewell" that is not a script window, or none.
QWidget* libraryWindow();

// Clears the launch session's hold on the library window (none: no session holds it), then shows it, brings
// it to the front and activates it. When there is none, `make` makes it again, so the library can always
// be reopened.
void showLibrary(const std::function<QWidget*()>& make, NativeLaunchSession* launchSession);

} // namespace QuirewellWindowActions
