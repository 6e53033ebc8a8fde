#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// Session work that rotation, key wraps, key changes, leaving and sign-out call on but do not do
// themselves (pulls, reconciling the membership record, recording a departure, the unrecorded
// invites). Each is reached through its hook; an empty hook is skipped. Main thread.
struct SessionKeyHooks {
    // A pull of the script now.
    std::function<void()> pull;
    // The script key refreshed, then a pull.
    std::function<void()> refreshKeyThenPull;
    // A reconciliation of the script's membership record with the service's list, soon.
    std::function<void()> scheduleReconcile;
    // Records the writer's own departure in the script's membership record when it may; what puts the
    // record back when it did, else an empty operation.
    std::function<QCoro::Task<std::function<QCoro::Task<void>()>>()> recordLeaving;
    // Forgets every invite of the account that could not be recorded.
    std::function<void(const QString& userId)> forgetUnrecordedInvites;
};
