/*
 * Builds the callbacks through which a key ring asks about its script. Those that call the service
 * go through withToken; the membership one prefers the open engine and falls back to the stored
 * snapshot, opened with a key from the ring. The callbacks capture ids and shared parts, and reach
 * the engine and the ring through SessionShared when they run, not when they are built.
 */
#include "shared_session/SessionHooks.h"

#include "service/NativeCollaborationAPI.h"
#include "service/NativePendingWraps.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedKeyring.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/members/NativeStoredMembership.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared_session/SessionMemberList.h"
#include "shared_session/SessionShared.h"
#include "shared_session/SessionWithToken.h"

namespace {

using Session = NativeSharedSession;

using SessionWithToken::withToken;

} // namespace

NativeSharedSession::KeyringWiring SessionHooks::keyringWiring(
    const NativeSharedLibraryRow& row, const QString& userId,
    const std::shared_ptr<const NativeIdentityKeyPair>& identity, const std::shared_ptr<NativeSharedLocalStore>& store,
    const std::shared_ptr<NativeTrustedKeyLookup>& directory, const std::shared_ptr<const NativeCollaborationAPI>& api,
    const NativeSharedSession::TokenSource& token, const std::shared_ptr<SessionMemberList>& members,
    const std::shared_ptr<SessionShared>& shared)
{
    Session::KeyringWiring wiring;
    wiring.documentId = row.id;
    wiring.userId = userId;
    wiring.store = store;
    wiring.directory = directory;
    wiring.identity = identity;
    // Without an identity, the user's own public key and key id keep their default values.
    if (identity) {
        wiring.ownPublicKey = identity->publicKey();
        wiring.ownKeyId = NativeSharedSession::base64url(identity->keyId());
    }
    wiring.firstRow = row;

    wiring.sealerRole = [members](QString sealer) -> QCoro::Task<std::optional<NativeSharedRole>> {
        auto asking = members->role(std::move(sealer));
        const auto role = co_await asking;
        // A user the list lacks, or a list that cannot be had: no role.
        if (!role)
            co_return std::nullopt;
        co_return *role;
    };
    // The wiring can be made before there is an engine or a ring, as both are looked up at each
    // call.
    wiring.membership = [shared, store, documentId = row.id, userId]() {
        return scriptMembership(shared, store, documentId, userId);
    };
    wiring.fetchRow = [api, token, documentId = row.id]() {
        return withToken<NativeSharedLibraryRow>(
            token, [api, documentId](const QString& answer) { return api->sharedRow(documentId, answer); });
    };
    wiring.reportUnopenableWrap = [api, token, documentId = row.id](QString wrappedKey) {
        return withToken<void>(token, [api, documentId, wrappedKey = std::move(wrappedKey)](const QString& answer) {
            return api->reportUnopenableWrap(documentId, wrappedKey, answer);
        });
    };
    wiring.rotations = [api, token, documentId = row.id]() {
        return withToken<NativeRotationHistory>(
            token, [api, documentId](const QString& answer) { return api->rotationHistory(documentId, answer); });
    };
    return wiring;
}

// The two optionals tell three answers apart: an empty outer one means it cannot be told, an outer
// one holding an empty inner one means there is no record, and both filled carry the record.
// Failures travel separately as the error. Flattening the optionals would merge the first two
// answers.
QCoro::Task<NativeSharedSession::Result<std::optional<std::optional<NativeSharedMembership>>>>
SessionHooks::scriptMembership(std::shared_ptr<SessionShared> shared, std::shared_ptr<NativeSharedLocalStore> store,
                               QString documentId, QString userId)
{
    using Outcome = std::optional<std::optional<NativeSharedMembership>>;
    // The outer optional is filled here and the inner one empty, unlike the Outcome{} returned
    // further down.
    const Outcome noRecord{std::optional<NativeSharedMembership>{}};
    if (const std::shared_ptr<NativeSharedDocumentEngine> engine = shared->engine()) {
        // A removed script is answered here, without consulting the stored snapshot.
        if (engine->removed())
            co_return noRecord;
        // An engine serves only when it is readable and has heads. With no heads nothing is loaded
        // yet, and reading it would report a missing record, so the stored snapshot is tried
        // instead.
        bool served = false;
        if (engine->isReadable()) {
            auto heads = engine->heads();
            served = !(co_await heads).isEmpty();
        }
        if (served) {
            // Captured by reference, which holds because this coroutine stays suspended until the
            // reading has ended.
            std::optional<SharedResult<std::optional<NativeSharedMembership>>> read;
            auto reading =
                engine->reading([&read](AutomergeDocument& doc) { read = NativeSharedScriptModel::membership(doc); });
            // Readable no more: no record.
            if (!co_await reading || !read)
                co_return noRecord;
            // A record that is there but does not parse is passed on as an error, not taken for a
            // missing one.
            if (!*read)
                co_return std::unexpected(NativeAnyError(read->error()));
            co_return Outcome{std::move(**read)};
        }
    }

    // The stored snapshot, when no engine can serve.
    if (!store)
        co_return Outcome{};
    auto loading = store->load(documentId);
    const auto loaded = co_await loading;
    // A record file that does not read is no record: the engine's opening sets it aside.
    if (!loaded && loaded.error().kind == NativeSharedStoreError::Kind::unreadable)
        co_return Outcome{};
    // Other store failures are reported to the caller, unlike an unreadable file or one that is
    // absent.
    if (!loaded)
        co_return std::unexpected(NativeAnyError(loaded.error()));
    if (!*loaded)
        co_return Outcome{};
    const NativeSharedLocalRecord record = **loaded;
    const std::shared_ptr<NativeSharedKeyring> keyring = shared->keyring();
    if (!keyring)
        co_return noRecord;
    std::optional<NativeSharedDocumentKey> key;
    if (const auto members = std::dynamic_pointer_cast<NativeMemberKeyring>(keyring)) {
        // The key has to be of the generation the snapshot was stored with, not the newest. A key
        // not held leaves the question open, while one that cannot be opened counts as no record.
        auto holding = members->heldKey(record.generation);
        const NativeHeldKey held = co_await holding;
        if (held.kind == NativeHeldKey::Kind::notHeld)
            co_return Outcome{};
        if (held.kind == NativeHeldKey::Kind::unopenable)
            co_return noRecord;
        key = held.value;
    } else {
        // A ring of another kind says only what it holds open.
        key = keyring->opened(record.generation);
        // For a snapshot of generation 3 and a ring that has opened only generation 4, this
        // answers that it cannot be told.
        if (!key)
            co_return Outcome{};
    }
    co_return Outcome{NativeStoredMembership::read(record, *key, userId, documentId)};
}
