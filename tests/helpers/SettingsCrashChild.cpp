// Dies the way the test asks, with crash reporting's handler installed:
//     settings_crash_child <pending folder> segv|abort|terminate|exit
#include "settings/crash/NativeCrashHandler.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/prctl.h>

namespace {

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
    if (!NativeCrashHandler::install(QString::fromLocal8Bit(argv[1])))
        return 3;
    if (std::strcmp(argv[2], "exit") == 0) {
        NativeCrashHandler::uninstall();
        return 0;
    }
    die(argv[2]);
    return 4;
}
