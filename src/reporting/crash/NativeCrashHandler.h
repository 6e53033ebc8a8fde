#pragma once

#include <QString>

// The in-process half of crash reporting: on an alternate stack, for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT and for std::terminate, it writes the signal, the faulting address, the thread's name, the
// return addresses of the stack and the module map into a file opened (0600) when it was installed, then
// lets the signal take its default course. The handler only makes system calls and formats numbers
// itself, so it is safe inside a signal. NativePendingCrash reads the file at the next start.
//
// A handler that was installed before ours keeps its signals: ours writes only what nobody else takes.
// One per process; install() and uninstall() run on the main thread.
namespace NativeCrashHandler {

// The pending file's name ends so; an empty one is a run that did not crash.
inline constexpr auto suffix = ".crash";

// Opens a fresh file in `folder` (made 0700 when missing) and installs the handlers; false when the
// file cannot be made. A second call while installed does nothing and answers true.
bool install(const QString& folder);
// Disarms the handler and removes the unused file. The handlers stay hooked (they pass every signal on
// while disarmed), so a handler another library installed after ours is never undone.
void uninstall();
// Armed: a crash now is written.
bool isInstalled();
// The file the next crash is written to; empty while not installed.
QString pendingFile();

} // namespace NativeCrashHandler
