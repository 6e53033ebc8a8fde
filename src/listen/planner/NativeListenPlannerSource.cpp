#include "listen/planner/NativeListenPlannerSource.h"

#include "platform/Async.h"

#include <QMutex>
#include <QMutexLocker>

struct NativeListenPlannerSource::State {
    explicit State(QString from)
        : resource(std::move(from))
    {}

    // The planner once made, under a lock held only to read or set it, never while it is made.
    std::shared_ptr<NativeListenPlanner> madeAlready()
    {
        const QMutexLocker locked(&lock);
        return made;
    }

    Made planner()
    {
        // Held while the planner is made, so that two first calls make one.
        const QMutexLocker makingLocked(&making);
        if (std::shared_ptr<NativeListenPlanner> planner = madeAlready())
            return planner;
        Made loaded = NativeListenPlanner::load(resource);
        if (loaded) {
            const QMutexLocker locked(&lock);
            made = *loaded;
        }
        return loaded;
    }

    const QString resource;
    QMutex making;
    QMutex lock;
    std::shared_ptr<NativeListenPlanner> made;
};

NativeListenPlannerSource::NativeListenPlannerSource(QString resource)
    : m_state(std::make_shared<State>(std::move(resource)))
{}

NativeListenPlannerSource::~NativeListenPlannerSource() = default;

auto NativeListenPlannerSource::planner() -> Made
{
    return m_state->planner();
}

auto NativeListenPlannerSource::plannerInBackground() -> QCoro::Task<Planner>
{
    if (std::shared_ptr<NativeListenPlanner> planner = m_state->madeAlready())
        co_return Planner{planner};
    auto making = runInBackground([state = m_state] { return Planner{state->planner()}; });
    co_return co_await making;
}
