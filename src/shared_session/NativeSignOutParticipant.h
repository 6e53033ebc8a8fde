#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// An object that takes part in the shared sign-out: a shared script's window, or a session that no
// window shows. Main thread; neither operation fails.
class NativeSignOutParticipant {
public:
    virtual ~NativeSignOutParticipant() = default;

    // The user id of the account the participant belongs to.
    virtual QString signOutUserId() const = 0;
    // Hands everything held only in memory to the engine; returns once that hand-over has finished.
    virtual QCoro::Task<void> flushHeld() = 0;
    // Ends the participant's shared session for sign-out.
    virtual QCoro::Task<void> signOut() = 0;
};
