/*
 * Builds the library the running application uses, by filling its dependencies with functions over
 * the session registry, the credential store and the encryption controller. Who is signed in comes
 * from the registry alone, and the token, the account key and the user id all go by that one
 * answer. The registry is held weakly and the encryption controller through a QPointer, so once
 * either is gone the functions answer nobody or null. The functions that hop to the main thread
 * return to their caller's thread before they finish.
 */
#include "shared_library/NativeSharedLibrary.h"

#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeKeyDirectories.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "platform/Async.h"
#include "platform/NativeSystemClock.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroThread>
#include <QPointer>
#include <QThread>

namespace {

// Who the registry's sessions open for: nobody once it is gone.
std::function<std::optional<QString>()> signedInUserOf(std::weak_ptr<const NativeSharedEngines> registry)
{
    return [registry = std::move(registry)]() -> std::optional<QString> {
        const std::shared_ptr<const NativeSharedEngines> held = registry.lock();
        return held ? held->signedInUser() : std::nullopt;
    };
}

} // namespace

// Gives the session token only if the same user is signed in before and after the keyring read. If
// A is signed in at first and B once the token is loaded, the result is signed out, so a token
// read for A is not used under B.
NativeLibraryToken NativeSharedLibrary::sessionToken(std::function<std::optional<QString>()> signedInUser,
                                                     std::function<std::optional<QString>()> loadToken)
{
    // The task reads these captures after its waits, and they live in the function object, not in
    // the task. Whoever calls it must keep the function alive until the task ends, as the
    // library's methods do with their local copy.
    return [signedInUser = std::move(signedInUser),
            loadToken = std::move(loadToken)]() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
        const auto signedOut = [] { return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut())); };
        QThread* const caller = QThread::currentThread();
        // With no application object the caller's thread counts as the main one, so no hop is
        // made.
        QThread* const main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : caller;
        const bool hop = caller != main;

        if (hop)
            co_await QCoro::moveToThread(main);
        const std::optional<QString> first = signedInUser();
        const std::optional<QString> second = signedInUser();
        if (hop)
            co_await QCoro::moveToThread(caller);
        // Two readings in a row must name the same user; nobody, or a change between them, ends as
        // signed out before the keyring is touched.
        if (!first || second != first)
            co_return signedOut();

        // The keyring may block: read it off the main thread, one read at a time.
        auto read = [loadToken] { return loadToken(); };
        auto reading = runOn(NativeAccessController::sharedCredentialQueue(), std::move(read));
        const std::optional<QString> token = co_await reading;

        if (hop)
            co_await QCoro::moveToThread(main);
        const std::optional<QString> third = signedInUser();
        if (hop)
            co_await QCoro::moveToThread(caller);
        // A failed load, an empty token and a changed user all give the same signed-out error.
        if (!token || token->isEmpty() || third != first)
            co_return signedOut();
        co_return *token;
    };
}

std::function<QCoro::Task<bool>(QString, QString)>
NativeSharedLibrary::Dependencies::openInRegistry(std::weak_ptr<const NativeSharedEngines> registry)
{
    // The registry is asked on the main thread, and one that no longer exists counts as not
    // holding the document. As with the token, the function must outlive the task it returns.
    return [registry = std::move(registry)](QString userId, QString documentId) -> QCoro::Task<bool> {
        QThread* const caller = QThread::currentThread();
        QThread* const main = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : caller;
        if (caller != main)
            co_await QCoro::moveToThread(main);
        const std::shared_ptr<const NativeSharedEngines> held = registry.lock();
        const bool open = held && held->holds({userId, documentId});
        if (caller != main)
            co_await QCoro::moveToThread(caller);
        co_return open;
    };
}

std::unique_ptr<NativeSharedLibrary> NativeSharedLibrary::inApp(NativeEncryptionController* encryption,
                                                                NativeAnalytics* analytics,
                                                                NativeCloudSyncCoordinator* coordinator, AppParts parts)
{
    const QPointer<NativeEncryptionController> controller(encryption);
    const std::shared_ptr<NativeCloudCredentialStoring> credentials = parts.credentials;

    const std::function<std::optional<QString>()> signedInUser = signedInUserOf(parts.sessions);

    Dependencies deps;
    deps.api = std::make_shared<const NativeCloudAPIClient>(
        NativeCloudAPIClient::defaultBaseURL(), nullptr,
        NativeCloudAPIClient::Reports{parts.supportLog, parts.notifications});
    // A keyring error and a missing token both become nullopt here, which `sessionToken` reports
    // as signed out.
    deps.token = sessionToken(signedInUser, [credentials]() -> std::optional<QString> {
        const auto loaded = credentials->loadSessionToken();
        return loaded ? *loaded : std::nullopt;
    });
    deps.userId = signedInUser;
    deps.account = [controller, signedInUser]() -> std::shared_ptr<const E2EEAccountKey> {
        if (!controller)
            return nullptr;
        const std::optional<QString> user = signedInUser();
        const auto& inUse = controller->identityInUse();
        // The key is given only when the identity in use belongs to the signed-in user. If the
        // controller still has A's identity while B is signed in, the answer is null, not A's key.
        if (!controller->accountKey() || !inUse || !user || inUse->userId != *user)
            return nullptr;
        return controller->accountKey();
    };
    deps.store = [](const QString& userId) {
        auto store = std::make_shared<NativeSharedFileStore>(NativeSharedEngines::storeDirectory(userId));
        // One file store fills both members, so they work on the same object and the same user's
        // directory.
        return NativeLibraryStore{store, store};
    };
    deps.directory = [directories = parts.keyDirectories](const QString& userId, const NativeLibraryStore& store) {
        // With shared directories the user's directory comes from there; without them, each call
        // makes a new one over the store's known keys.
        return directories ? directories->of(userId, store.known) : std::make_shared<NativeKeyDirectory>(store.known);
    };
    deps.clock = std::make_shared<NativeSystemClock>();
    deps.identities = parts.identities;
    deps.holdLog = parts.holdLog;
    deps.wrapRuns = std::move(parts.wrapRuns);
    deps.analytics = analytics;
    deps.concurrency = 4;
    deps.isOpen = Dependencies::openInRegistry(parts.sessions);
    deps.environment = NativeSharedLibraryEnvironment::system(coordinator);

    auto library = std::make_unique<NativeSharedLibrary>(std::move(deps));
    const QPointer<NativeCloudSyncCoordinator> cloud(coordinator);
    // Status the library hears is passed on to the coordinator. The QPointer makes this do nothing
    // once the coordinator is destroyed.
    library->setOnStatus([cloud](const NativeCollaborationStatus& status) {
        if (cloud)
            cloud->collaborationHeard(status);
    });
    return library;
}

// ---- the application's observers

NativeSharedLibraryEnvironment NativeSharedLibraryEnvironment::system(NativeCloudSyncCoordinator* coordinator)
{
    // The coordinator is itself the signal source. Without one, both arguments are null and its
    // live connection is never asked for.
    return observing(coordinator, coordinator ? &coordinator->live() : nullptr);
}

NativeSharedLibraryEnvironment NativeSharedLibraryEnvironment::none()
{
    // The stop function does nothing but is not empty, so it can be called like any other; calling
    // an empty std::function would throw.
    return {[](NativeSharedLibrary&) { return std::function<void()>([] {}); }};
}
