#pragma once

#include <functional>

// The main thread shows the interface and never waits on disk or network; these helpers let blocking
// code say so and let timer or worker code hop back to it.
namespace MainThread {

// Whether the calling thread is the application's main thread (false before the application exists).
bool isCurrent();

// Runs `action` on the main thread at its next turn of the event loop, from any thread. Anything the
// action refers to must be checked for being alive when it runs.
void post(std::function<void()> action);

// Runs `action` at once when called on the main thread, else at the main thread's next turn (a clock's
// timers fire on the clock's own thread).
void run(std::function<void()> action);

// `action`, made to run on the main thread from whichever thread calls it, as run() does.
std::function<void()> onMain(std::function<void()> action);

} // namespace MainThread

// A soft check for code that blocks (file and network I/O): on the main thread it logs a warning in
// debug builds (a debug message otherwise) naming `what`. Returns true when the caller is off the
// main thread.
bool expectOffMainThread(const char* what);
