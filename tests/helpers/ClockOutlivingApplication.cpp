// Keeps a system clock past the application object, as a clock held in a static is at exit, with one
// action still armed, then destroys it. Exits 0 when the clock released what that action held, 1 when it
// did not, 2 when the clock never ran an action at all.
#include "platform/NativeSystemClock.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    auto held = std::make_shared<int>(7);
    std::unique_ptr<NativeSystemClock> clock;
    {
        QCoreApplication app(argc, argv);
        clock = std::make_unique<NativeSystemClock>();
        clock->after(3600, [held] {});
        // The clock's thread arms timers in order: once this one has run, the long one is armed.
        QSemaphore ran;
        clock->after(0, [&ran] { ran.release(); });
        if (!ran.tryAcquire(1, 10'000))
            return 2;
    }
    clock.reset();
    if (held.use_count() != 1) {
        std::fprintf(stderr, "the armed action outlived its clock\n");
        return 1;
    }
    return 0;
}
