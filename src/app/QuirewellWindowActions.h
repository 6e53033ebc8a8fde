#pragma once

#include <functional>

class NativeLaunchSession;
class QWidget;

// Reaches the library window without holding it. Main thread only.
namespace QuirewellWindowActions {

// The library window: the first top-level widget whose object name is "library", else the first main
// window titled "Quirewell" that is not a script window, or none.
QWidget* libraryWindow();

// Clears the launch session's hold on the library window, then shows it, brings it to the front and
// activates it. When there is none, the maker set below makes it again, so the library can always
// be reopened.
void showLibrary();

// How showLibrary() makes the library window when none exists, and the launch session whose hold it clears;
// empty and none to forget them.
void setLibraryWindowMaker(std::function<QWidget*()> maker, NativeLaunchSession* launchSession);

} // namespace QuirewellWindowActions
