/*
 * Tells whether the caller is on the thread that owns the application object, and runs or queues
 * actions accordingly. onMain() leaves that choice to run() at each call, and run() falls back on
 * post().
 */
#include "platform/MainThread.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QThread>

namespace MainThread {

bool isCurrent()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void post(std::function<void()> action)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcPlatform) << "no application to run a main-thread action on; dropped";
        return;
    }
    QMetaObject::invokeMethod(app, std::move(action), Qt::QueuedConnection);
}

void run(std::function<void()> action)
{
    // Before the application exists isCurrent() is false, so the action goes to post(), which
    // drops it with a warning.
    if (isCurrent())
        action();
    else
        post(std::move(action));
}

std::function<void()> onMain(std::function<void()> action)
{
    // The captured action is passed on as a copy, so the wrapper can be called repeatedly.
    return [action = std::move(action)] { run(action); };
}

} // namespace MainThread

bool expectOffMainThread(const char* what)
{
    if (!MainThread::isCurrent())
        return true;
#ifndef NDEBUG
    qCWarning(lcPlatform, "blocking work on the main thread: %s", what);
#else
    qCDebug(lcPlatform, "blocking work on the main thread: %s", what);
#endif
    return false;
}
