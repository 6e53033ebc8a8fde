#include "app/QuirewellSharedSessions.h"

#include "app/QuirewellAnalytics.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_session/NativeUnrecordedInvites.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_window/NativeSharedWindowBinder.h"

#include <QPointer>

std::shared_ptr<NativeSharedEngines> QuirewellSharedSessions::registry(NativeAccessController* access,
                                                                       NativeEncryptionController* encryption,
                                                                       std::shared_ptr<NativeSharedClock> clock,
                                                                       Shared shared)
{
    const QPointer<NativeAccessController> accessHeld(access);
    const QPointer<NativeEncryptionController> encryptionHeld(encryption);

    NativeSharedEngines::App app;
    app.signedInUser = [accessHeld]() -> std::optional<QString> {
        if (!accessHeld || accessHeld->state().kind != NativeAccessState::Kind::account
            || !accessHeld->signedInAccount())
            return std::nullopt;
        return accessHeld->signedInAccount()->userId;
    };
    app.accountKey = [encryptionHeld]() -> std::shared_ptr<const E2EEAccountKey> {
        return encryptionHeld ? encryptionHeld->accountKey() : nullptr;
    };
    app.identityInUse = [encryptionHeld]() -> std::optional<QString> {
        if (!encryptionHeld || !encryptionHeld->identityInUse())
            return std::nullopt;
        return encryptionHeld->identityInUse()->userId;
    };
    app.recheckAccount = NativeIdentityRequests::encryptionRecheck(encryptionHeld);
    app.credentials = shared.credentials;
    app.clock = std::move(clock);
    app.environment = NativeSharedSessionEnvironment::system();
    app.supportLog = shared.supportLog;
    app.notifications = shared.notifications;
    // One list of invites not recorded yet for every session and account of the run; the shared sign-out
    // forgets the signed-out writer's.
    app.unrecordedInvites = shared.unrecordedInvites;
    // Invites, collisions, refused syncs and sealed wraps of every session.
    app.analytics = shared.analytics;
    app.identities = shared.identities;
    // One report of each held wrap, and one user's key-wrap runs one after another, whichever session or
    // the shared library runs them.
    app.holdLog = shared.holdLog;
    app.wrapRuns = std::move(shared.wrapRuns);
    app.keyDirectories = shared.keyDirectories;
    app.firstPage = std::move(shared.firstPage);

    return make(std::move(app), std::move(shared.windowHooks));
}

std::shared_ptr<NativeSharedEngines>
QuirewellSharedSessions::make(NativeSharedEngines::App app, std::shared_ptr<const NativeSharedWindowHooks> windowHooks)
{
    std::shared_ptr<NativeSharedEngines> made = NativeSharedEngines::inApp(std::move(app));
    // Documents the coordinator makes for a session become that session's shared windows.
    NativeSharedWindowBinder::install(made, std::move(windowHooks));
    return made;
}
