// Makes a Listen planner through a planner source, as the first Listen does (off the main thread), and
// ends the source and then the application: the planner (and with it its JavaScript context, which
// belongs to the planner's own thread) must go with its source, as the application's assembly goes,
// not later among the process's exit-time clean-up.
// Exits 0 when it went with its source; 1 when it outlived it; 2 when it could not be made.
#include "listen/planner/NativeListenPlannerSource.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    std::weak_ptr<NativeListenPlanner> planner;
    bool outlived = false;
    {
        QCoreApplication app(argc, argv);
        {
            NativeListenPlannerSource source;
            // Made off the main thread, as the application makes it.
            std::thread making([&planner, &source] {
                if (auto made = source.planner())
                    planner = *made;
            });
            making.join();
            if (planner.expired())
                return 2;
        }
        outlived = !planner.expired();
    }
    if (outlived) {
        std::fputs("the Listen planner outlived its source\n", stderr);
        return 1;
    }
    return 0;
}
