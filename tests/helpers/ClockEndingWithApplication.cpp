// Keeps a system clock past the application object, as the application's long-lived services keep
// theirs, with one action running as the application ends (it goes on only once the application has
// begun to end) and one armed for much later. Exits 0 when, by the time the application object was gone,
// the running action had ended, and the armed one and one scheduled after that had let go of what they
// held without running; 1 when the running action was still running then, 2 when it never started,
// 3 when an action not run still held its captures, 4 when an action ran after the application's end.
#include "platform/NativeScheduled.h"
#include "platform/NativeSystemClock.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>
#include <cstdio>
#include <memory>

namespace ClockEnding {

// Kept until the process ends, like the clock: its actions may still use them then.
std::atomic<bool> ended = false;
std::atomic<bool> ranLate = false;
QSemaphore* const started = new QSemaphore;
QSemaphore* const applicationEnding = new QSemaphore;

void noteApplicationEnding()
{
    applicationEnding->release();
}

} // namespace ClockEnding

int main(int argc, char** argv)
{
    using namespace ClockEnding;
    auto held = std::make_shared<int>(7);
    NativeSystemClock* clock = nullptr;
    {
        QCoreApplication app(argc, argv);
        clock = new NativeSystemClock; // kept until the process ends
        clock->after(3600, [held] { ranLate = true; });
        clock->after(0, [] {
            started->release();
            applicationEnding->acquire();
            ended = true;
        });
        if (!started->tryAcquire(1, 10'000))
            return 2;
        // Called as the application object is destroyed, before it is gone.
        qAddPostRoutine(&noteApplicationEnding);
    }
    if (!ended) {
        std::fputs("a clock action was still running when the application object was gone\n", stderr);
        return 1;
    }
    clock->after(0, [held] { ranLate = true; });
    if (held.use_count() != 1) {
        std::fputs("an action that will never run still holds what it was given\n", stderr);
        return 3;
    }
    if (ranLate) {
        std::fputs("an action ran after the application's end\n", stderr);
        return 4;
    }
    return 0;
}
