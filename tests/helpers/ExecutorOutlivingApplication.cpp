// Keeps a serial executor past the application object, as the application's long-lived services keep
// theirs, with a job still running as the application ends: the job goes on only once the application
// has begun to end. Exits 0 when the job had ended by the time the application object was gone and a
// job posted after that ran at once where it was posted; 1 when the first job was still running then (it
// would go on while the process exits), 2 when it never started, 3 when the later job did not run at once.
#include "platform/SerialExecutor.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>
#include <cstdio>

namespace ExecutorOutliving {

// Kept until the process ends, like the executor: the job may still use them then.
std::atomic<bool> ended = false;
QSemaphore* const started = new QSemaphore;
QSemaphore* const applicationEnding = new QSemaphore;

void noteApplicationEnding()
{
    applicationEnding->release();
}

} // namespace ExecutorOutliving

int main(int argc, char** argv)
{
    using namespace ExecutorOutliving;
    SerialExecutor* executor = nullptr;
    {
        QCoreApplication app(argc, argv);
        executor = new SerialExecutor(QStringLiteral("outliving")); // kept until the process ends
        executor->post([] {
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
        std::fputs("a job was still running when the application object was gone\n", stderr);
        return 1;
    }
    bool late = false;
    executor->post([&late] { late = true; });
    if (!late) {
        std::fputs("a job posted after the application's end did not run at once\n", stderr);
        return 3;
    }
    return 0;
}
