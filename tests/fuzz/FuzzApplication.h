#pragma once

// The application's host of a fuzzer's own thread and its event loop, made once and kept past exit.

#include "automerge/AutomergeHost.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

// `name` is the program's name the application is given.
inline void startFuzzApplication(const char* name)
{
    static int argc = 1;
    static std::string programName(name);
    static char* argv[] = {programName.data(), nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static auto host = AutomergeHost::forThisThread();
    Q_UNUSED(app);
    if (!host)
        std::abort();
}
