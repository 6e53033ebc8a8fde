// Makes the Listen planner the application shares, as the first Listen does, and ends the application:
// the planner (and with it its JavaScript context, which belongs to the planner's own thread) must go as
// the application ends, while that thread still runs, not later among the process's exit-time clean-up.
// Exits 0 when it went with the application; 1 when it outlived it; 2 when it could not be made.
#include "listen/planner/NativeListenPlanner.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    std::weak_ptr<NativeListenPlanner> planner;
    {
        QCoreApplication app(argc, argv);
        // Made off the main thread, as the application makes it.
        std::thread making([&planner] {
            if (auto made = NativeListenPlanner::shared())
                planner = *made;
        });
        making.join();
        if (planner.expired())
            return 2;
    }
    if (!planner.expired()) {
        std::fputs("the Listen planner outlived the application\n", stderr);
        return 1;
    }
    return 0;
}
