#include "platform/EndsWithApplication.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

namespace {

struct Registered {
    QMutex mutex;
    QWaitCondition stopped;
    QList<EndsWithApplication*> threads;
    const EndsWithApplication* stopping = nullptr;
    // Post routines run once, when an application ends; a later application needs its own.
    const QCoreApplication* routineFor = nullptr;
};

Registered& registered()
{
    static auto* const all = new Registered; // never destroyed: owners kept in statics go after it
    return *all;
}

} // namespace

EndsWithApplication::EndsWithApplication(std::function<void()> stop)
    : m_stop(std::move(stop))
{
    {
        Registered& all = registered();
        const QMutexLocker lock(&all.mutex);
        all.threads.append(this);
    }
    follow();
}

EndsWithApplication::~EndsWithApplication()
{
    Registered& all = registered();
    QMutexLocker lock(&all.mutex);
    while (all.stopping == this)
        all.stopped.wait(&all.mutex);
    all.threads.removeOne(this);
}

void EndsWithApplication::follow()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    Registered& all = registered();
    const QMutexLocker lock(&all.mutex);
    if (all.routineFor == app)
        return;
    all.routineFor = app;
    qAddPostRoutine(&EndsWithApplication::stopAll);
}

// Runs as the application object is destroyed, while everything the threads use still exists.
void EndsWithApplication::stopAll()
{
    Registered& all = registered();
    QMutexLocker lock(&all.mutex);
    QSet<const EndsWithApplication*> done;
    for (;;) {
        EndsWithApplication* next = nullptr;
        for (EndsWithApplication* thread : std::as_const(all.threads)) {
            if (!done.contains(thread)) {
                next = thread;
                break;
            }
        }
        if (!next) {
            // Cleared only now, so that work taken on while these stop adds no second routine.
            all.routineFor = nullptr;
            return;
        }
        done.insert(next);
        all.stopping = next;
        lock.unlock();
        // A stop may make or end other threads meanwhile (a job's work): the list is read again afterwards.
        next->m_stop();
        lock.relock();
        all.stopping = nullptr;
        all.stopped.wakeAll();
    }
}
