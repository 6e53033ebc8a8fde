// Dies the way the test asks, with crash reporting's handler installed:
//     settings_crash_child <pending folder> segv|abort|terminate|exit|engine-first|disarmed
#include "reporting/crash/NativeCrashHandler.h"

#include <QString>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/prctl.h>

namespace {

sigjmp_buf g_recovered;

// Stands for a library that turns some faults of its own into errors (the JavaScript engine does so
// for WebAssembly memory).
void engineHandler(int, siginfo_t*, void*)
{
    siglongjmp(g_recovered, 1);
}

// Not inlined, so the stack holds a frame of this program.
[[gnu::noinline]] void die(const char* how)
{
    if (std::strcmp(how, "segv") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "terminate") == 0) {
        std::terminate();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (std::strcmp(argv[2], "engine-first") == 0) {
        struct sigaction action {};
        action.sa_sigaction = engineHandler;
        action.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &action, nullptr);
        if (!NativeCrashHandler::install(QString::fromLocal8Bit(argv[1])))
            return 3;
        if (sigsetjmp(g_recovered, 1) == 0)
            die("segv");
        NativeCrashHandler::uninstall();
        return 0;
    }
    if (!NativeCrashHandler::install(QString::fromLocal8Bit(argv[1])))
        return 3;
    if (std::strcmp(argv[2], "exit") == 0) {
        NativeCrashHandler::uninstall();
        return 0;
    }
    if (std::strcmp(argv[2], "disarmed") == 0) {
        NativeCrashHandler::uninstall();
        die("segv");
    }
    die(argv[2]);
    return 4;
}
