#pragma once

#include "shared_window/NativeSharedSignOutNotice.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeCloudCredentialStoring;
class NativeCollaborationAPI;
class NativeKeyDirectories;
class NativeSharedClock;
class NativeSharedEngines;
class NativeSharedWindow;
class NativeSupportLog;

// The application's shared sign-out (`NativeSharedSignOut::prepare`) over the parts it is given, one at a
// time: what runs and over what is this object's, so another application in the process signs out its own.
// Main thread.
class NativeSharedSignOutRun final {
public:
    // What a sign-out takes of the application.
    struct Parts {
        // The windows of all open shared scripts, in the document controller's order.
        std::function<QList<std::shared_ptr<NativeSharedWindow>>()> windows;
        std::shared_ptr<NativeSharedEngines> engines;
        std::function<std::optional<QString>()> signedInUser;
        std::shared_ptr<NativeCloudCredentialStoring> credentials;
        std::shared_ptr<const NativeCollaborationAPI> api;
        std::shared_ptr<NativeSharedClock> clock;
        // The folder holding every user's shared store; empty: the application's data folder.
        QString storeRoot;
        // The shared-with-you library's sign-out; none without a library.
        std::function<QCoro::Task<void>()> librarySignedOut;
        // Forgets the account's invites not yet recorded in their scripts.
        std::function<void(const QString& userId)> forgetUnrecordedInvites;
        // The users' key directories, whose signed-out user's is forgotten; none: nothing to forget.
        NativeKeyDirectories* keyDirectories = nullptr;
        NativeSupportLog* supportLog = nullptr;
        // Hears that a sign-out has ended; none (or gone) tells nobody.
        QPointer<NativeSharedSignOutNotice> signedOutNotice;
    };

    // Over no parts until `setParts`.
    NativeSharedSignOutRun() = default;
    explicit NativeSharedSignOutRun(Parts parts);

    NativeSharedSignOutRun(const NativeSharedSignOutRun&) = delete;
    NativeSharedSignOutRun& operator=(const NativeSharedSignOutRun&) = delete;

    // The parts the next sign-out runs over; a running one keeps those it began with.
    void setParts(Parts parts);

    // The running sign-out; none while none runs.
    std::optional<QFuture<void>> current() const;
    // Starts the sign-out of `userId`, or returns the running one whatever user it is for.
    QFuture<void> begin(const QString& userId);

private:
    Parts m_parts;
    // Held by the running sign-out too, which ends it even if this has gone.
    const std::shared_ptr<std::optional<QFuture<void>>> m_running = std::make_shared<std::optional<QFuture<void>>>();
};
