#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// An object that takes part in signing out of the service: an open shared session, or a window showing
// one. Main thread; every requirement runs there.
class NativeSignOutParticipant {
public:
    virtual ~NativeSignOutParticipant() = default;

    // The user id of the account the participant belongs to.
    virtual QString signOutUserId() const = 0;
    // Hands everything the participant holds only in memory to its engine; returns when that is done.
    virtual QCoro::Task<void> flushHeld() = 0;
    // Ends the participant's shared session for sign-out; never fails.
    virtual QCoro::Task<void> signOut() = 0;
};
