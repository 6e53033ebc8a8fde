/*
 * Builds what the share operations run on from the application's live objects: the environment,
 * the session registry, the draft import and the first share. The environment's account and key
 * sources are lambdas that ask the controllers at each call, so their answers follow sign-in,
 * sign-out and changes of key. A request for the identity key pair goes through the coroutine
 * above, which reports a refusal as one of the NativeIdentityFailure kinds.
 */
#include "app/QuirewellSharing.h"

#include "app/QuirewellSharedRegistry.h"
#include "app/QuirewellStrandedDrafts.h"
#include "shared_keys/NativeFirstShare.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeIdentitySessionError.h"
#include "service/NativeAccessController.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QPointer>

namespace {

using IdentityResult = std::expected<NativeShareEnvironment::IdentityKeyPair, NativeIdentityFailure>;

// An error of any type other than NativeIdentitySessionError counts as `other`, so a caller gets a
// kind whatever went wrong.
NativeIdentityFailure failureOf(const NativeAnyError& error)
{
    const auto* reason = error.as<NativeIdentitySessionError>();
    if (!reason)
        return NativeIdentityFailure::other;
    switch (*reason) {
    case NativeIdentitySessionError::offline:
        return NativeIdentityFailure::offline;
    case NativeIdentitySessionError::unavailable:
        return NativeIdentityFailure::unavailable;
    case NativeIdentitySessionError::encryptionOff:
        return NativeIdentityFailure::encryptionOff;
    // These are listed instead of covered by a default, so a compiler that checks enum switches
    // can point out a value added later.
    case NativeIdentitySessionError::collaborationOff:
    case NativeIdentitySessionError::unreadable:
    case NativeIdentitySessionError::invalidRequest:
        break;
    }
    return NativeIdentityFailure::other;
}

// The writer's identity key pair through the application's identity requests, with the token already read.
QCoro::Task<IdentityResult> identity(NativeIdentityRequests* identities,
                                     std::shared_ptr<const NativeCollaborationAPI> api,
                                     NativeIdentityRequests::AccountRecheck recheck, QString userId,
                                     NativeShareEnvironment::AccountKey account, QString token)
{
    // Checked before the store is made, so without identity requests nothing is opened for the
    // user.
    if (!identities)
        co_return std::unexpected(NativeIdentityFailure::unavailable);
    auto store = std::make_shared<NativeSharedFileStore>(NativeSharedEngines::storeDirectory(userId));
    // Gives the same token however often it is asked. The task starts at once and copies the token
    // without suspending first, so it does not read the capture later.
    const NativeIdentityRequests::TokenProvider provider =
        [token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return QString(token); };
    auto asking = identities->identity(userId, account, api, provider, store, recheck);
    NativeIdentityRequests::Result pair = co_await asking;
    if (!pair)
        co_return std::unexpected(failureOf(pair.error()));
    // The pair is moved into a shared const object, so copies of the result share one key pair.
    co_return NativeShareEnvironment::IdentityKeyPair{std::make_shared<const NativeIdentityKeyPair>(std::move(*pair))};
}

} // namespace

CloudSharingServices QuirewellSharing::services(NativeAccessController* access, NativeEncryptionController* encryption,
                                                std::shared_ptr<NativeSharedEngines> registry, Objects objects)
{
    // The lambdas below can be called after a controller is destroyed; the QPointer is then null,
    // which reads as signed out or as no key.
    const QPointer<NativeAccessController> accessHeld(access);
    const QPointer<NativeEncryptionController> encryptionHeld(encryption);
    // The pointer leads into the controller's own state, so use it at once and do not keep it
    // across a co_await. The two sources below copy the one field they need.
    const auto signedIn = [accessHeld]() -> const NativeSignedInAccount* {
        if (!accessHeld || accessHeld->state().kind != NativeAccessState::Kind::account
            || !accessHeld->signedInAccount())
            return nullptr;
        return &*accessHeld->signedInAccount();
    };
    const auto api = std::make_shared<NativeCloudAPIClient>(
        NativeCloudAPIClient::Reports{objects.supportLog, objects.notifications});

    NativeShareEnvironment::Sources sources;
    sources.signedInUser = [signedIn]() -> std::optional<QString> {
        const NativeSignedInAccount* account = signedIn();
        return account ? std::optional(account->userId) : std::nullopt;
    };
    sources.email = [signedIn]() -> std::optional<QString> {
        const NativeSignedInAccount* account = signedIn();
        return account ? std::optional(account->email) : std::nullopt;
    };
    sources.unlockedKey = [encryptionHeld]() -> NativeShareEnvironment::AccountKey {
        return encryptionHeld ? encryptionHeld->accountKey() : nullptr;
    };
    // This id comes from the encryption controller and `signedInUser` from the access controller,
    // so the two need not agree at every moment.
    sources.keyUserId = [encryptionHeld]() -> std::optional<QString> {
        if (!encryptionHeld || !encryptionHeld->identityInUse())
            return std::nullopt;
        return encryptionHeld->identityInUse()->userId;
    };
    sources.api = api;
    sources.documents =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient({objects.supportLog, objects.notifications}));
    sources.credentials = objects.credentials;
    // This lambda is no coroutine itself: it passes its captures as arguments, which the coroutine
    // keeps in its own frame, so a request that is suspended does not depend on the lambda.
    sources.identity = [identities = objects.identities, api,
                        recheck = NativeIdentityRequests::encryptionRecheck(encryptionHeld)](
                           QString userId, NativeShareEnvironment::AccountKey account, QString token) {
        return identity(identities, api, recheck, std::move(userId), std::move(account), std::move(token));
    };

    CloudSharingServices services;
    // The sources are moved away here, so each must be set above this line.
    services.environment = NativeShareEnvironment::make(std::move(sources));
    services.sessions = std::make_shared<QuirewellSharedRegistry>(std::move(registry));
    services.drafts = std::make_shared<QuirewellStrandedDrafts>();
    // The application's book, which the shared script windows' share buttons read.
    services.shareSheets = objects.shareSheets;
    services.notifications = objects.notifications;
    services.firstShare = std::make_shared<NativeFirstShare>();
    return services;
}
