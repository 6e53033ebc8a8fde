/*
 * Connects a shared session's keyring to the service, the member list and the engine through
 * callbacks held in one wiring value. The callbacks copy what they use, so they can outlive the
 * references passed in. Those that reach the service ask for a new token on each call and return
 * its error without calling the service. Membership is answered from the engine alone, which is
 * looked up at the time of the call.
 */
#include "shared/session/SessionHooks.h"

#include "service/NativeCollaborationAPI.h"
#include "service/NativePendingWraps.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/session/SessionMemberList.h"
#include "shared/session/SessionShared.h"

namespace {

using Session = NativeSharedSession;

// A token first, then the call with it. A free coroutine, so what it uses lives in its own frame and not in
// the hook that started it.
template <typename T, typename Call>
QCoro::Task<Session::Result<T>> withToken(Session::TokenSource token, Call call)
{
    auto asking = token();
    const auto answer = co_await asking;
    if (!answer)
        co_return std::unexpected(answer.error());
    // The call gets the token by reference, and both it and the token stay in this frame until the
    // answer is in.
    auto calling = call(*answer);
    co_return co_await calling;
}

} // namespace

NativeSharedSession::KeyringWiring SessionHooks::keyringWiring(const NativeSharedLibraryRow& row, const QString& userId,
                                                               const std::shared_ptr<const NativeIdentityKeyPair>& identity,
                                                               const std::shared_ptr<NativeSharedLocalStore>& store,
                                                               const std::shared_ptr<NativeTrustedKeyLookup>& directory,
                                                               const std::shared_ptr<const NativeCollaborationAPI>& api,
                                                               const NativeSharedSession::TokenSource& token,
                                                               const std::shared_ptr<SessionMemberList>& members,
                                                               const std::shared_ptr<SessionShared>& shared)
{
    Session::KeyringWiring wiring;
    wiring.documentId = row.id;
    wiring.userId = userId;
    wiring.store = store;
    wiring.directory = directory;
    wiring.identity = identity;
    // Without an identity the wiring keeps its default public key and key id.
    if (identity) {
        wiring.ownPublicKey = identity->publicKey();
        wiring.ownKeyId = NativeSharedSession::base64url(identity->keyId());
    }
    wiring.firstRow = row;

    // The captured list is read only before the first suspension: a lambda's captures live in the
    // closure, not in the coroutine frame.
    wiring.sealerRole = [members](QString sealer) -> QCoro::Task<std::optional<NativeSharedRole>> {
        auto asking = members->role(std::move(sealer));
        const auto role = co_await asking;
        // A user the list lacks, or a list that cannot be had: no role.
        if (!role)
            co_return std::nullopt;
        co_return *role;
    };
    wiring.membership = [shared, store, documentId = row.id, userId]() {
        return scriptMembership(shared, store, documentId, userId);
    };
    wiring.fetchRow = [api, token, documentId = row.id]() {
        return withToken<NativeSharedLibraryRow>(token, [api, documentId](const QString& answer) {
            return api->sharedRow(documentId, answer);
        });
    };
    wiring.reportUnopenableWrap = [api, token, documentId = row.id](QString wrappedKey) {
        return withToken<void>(token, [api, documentId, wrappedKey = std::move(wrappedKey)](const QString& answer) {
            return api->reportUnopenableWrap(documentId, wrappedKey, answer);
        });
    };
    wiring.rotations = [api, token, documentId = row.id]() {
        return withToken<NativeRotationHistory>(token, [api, documentId](const QString& answer) {
            return api->rotationHistory(documentId, answer);
        });
    };
    return wiring;
}

// The outcome has three cases: outer empty means it cannot tell, outer set with inner empty means
// there is no membership, and both set carries the record. No path here returns an error.
QCoro::Task<NativeSharedSession::Result<std::optional<std::optional<NativeSharedMembership>>>>
SessionHooks::scriptMembership(std::shared_ptr<SessionShared> shared, std::shared_ptr<NativeSharedLocalStore>,
                               QString, QString)
{
    using Outcome = std::optional<std::optional<NativeSharedMembership>>;
    // This copy keeps the engine alive across the await below, even if the session lets go of it.
    const std::shared_ptr<NativeSharedDocumentEngine> engine = shared->engine();
    if (!engine)
        co_return Outcome{};
    // Asked before readability, so a removed user gets the definite "no membership" and not
    // "cannot tell".
    if (engine->removed())
        co_return Outcome{std::optional<NativeSharedMembership>{}};
    if (engine->isReadable()) {
        auto reading = engine->membership();
        std::optional<NativeSharedMembership> record = co_await reading;
        co_return Outcome{std::move(record)};
    }
    // The stored snapshot's record comes with the session's reconciliation work; until then: cannot tell.
    co_return Outcome{};
}
