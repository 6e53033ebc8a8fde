#pragma once

#include "listen/planner/NativeListenPlanner.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

// The planner that Listen models share, made from the planner script on first use: its script context
// takes a while, so it is made off the main thread. A failed making leaves nothing behind, and the next
// use reads the script again. The application's assembly owns one and hands it to every window's model;
// the planner goes with it once no plan still holds the planner.
class NativeListenPlannerSource {
public:
    using Made = NativeListenPlanner::Result<std::shared_ptr<NativeListenPlanner>>;

    // Planners from the script at `resource` (a file or resource path).
    explicit NativeListenPlannerSource(QString resource = QString::fromLatin1(NativeListenPlanner::defaultResource));
    ~NativeListenPlannerSource();

    NativeListenPlannerSource(const NativeListenPlannerSource&) = delete;
    NativeListenPlannerSource& operator=(const NativeListenPlannerSource&) = delete;

    // The planner, made on the first call that succeeds; two first calls make one. Blocks while it is
    // made: never on the main thread.
    Made planner();
    // The same, made off the caller's thread: what the main thread awaits. (A task of the result itself
    // trips GCC 12's comparison of std::expected with the coroutine's handle.)
    struct Planner {
        Made planner;
    };
    QCoro::Task<Planner> plannerInBackground();

private:
    struct State;
    // Shared with a making that runs off the main thread, which may end after the source went.
    std::shared_ptr<State> m_state;
};
