#pragma once

#include <QString>

// The in-process half of crash reporting: on an alternate stack, for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT and for std::terminate, it writes the signal, the faulting address, the thread's name, the
// return addresses of the stack and the module map into a file opened (0600) when it was installed, then
// ends the process by the signal under its default action. The handler only makes system calls and
// formats numbers itself, so it is safe inside a signal. NativePendingCrash reads the file at the next
// start.
//
// A handler that was installed before ours gets each signal first and keeps those it takes: taking one
// means not returning (the module's runtime unwinds a fault of the module to the call that made it), so
// a handler that returns has left the signal to ours. Every signal that reaches ours is a crash, a
// fault or a SIGSEGV sent by kill alike, whichever of the two was installed first.
// One per process; install() and uninstall() run on the main thread.
namespace NativeCrashHandler {

// The pending file's name ends so; an empty one is a run that did not crash.
inline constexpr auto suffix = ".crash";

// Opens a fresh file in `folder` (it and each missing folder above it made 0700) and installs the handlers; false when the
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
