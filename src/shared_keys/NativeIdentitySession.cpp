/*
 * Fetches the user's identity key record, opens its private half with the account key, and
 * publishes a new pair when the service has no record or holds one sealed under another account
 * key. identity() drives this as a loop that fetches again after a conflicting write or when the
 * service answers with a different key. Opening and creating keys run in the background. Records
 * that were opened or accepted are copied to the local store, and openCached() reads that copy
 * when the fetch fails as offline.
 */
#include "shared_keys/NativeIdentitySession.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEIdentityKey.h"
#include "platform/Async.h"
#include "service/NativeCollaborationAPI.h"
#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedLocalStore.h"

namespace NativeIdentitySession {

namespace {

// Each attempt publishes at most this many keys before it gives up on a service that keeps another.
constexpr int PublishTries = 3;

bool isSessionError(const NativeAnyError& error, NativeIdentitySessionError which)
{
    const auto* session = error.as<NativeIdentitySessionError>();
    return session && *session == which;
}

// A bare 409, or a refusal whose code the service sends with 409.
bool isConflict(const NativeAnyError& error)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    if (!sync)
        return false;
    if (sync->kind() == NativeSharedSyncError::Kind::server)
        return sync->status() == 409;
    // The code is optional, so its presence is tested before its status is read.
    return sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() && sync->code()->status() == 409;
}

bool isRefusal(const NativeAnyError& error, NativeCollaborationCode code)
{
    const auto* sync = error.as<NativeSharedSyncError>();
    return sync && sync->kind() == NativeSharedSyncError::Kind::refused && sync->code() == code;
}

NativeSharedIdentityRecord localCopy(const QString& userId, const NativeIdentityKeyRecord& record)
{
    return {userId, record.publicKey, record.keyId, record.sealedPrivateKey, record.version};
}

QCoro::Task<void> keepCopy(std::shared_ptr<NativeSharedLocalStore> store, NativeSharedIdentityRecord record)
{
    if (!store)
        co_return;
    // The served record is what counts; a copy that can't be written only costs offline use.
    auto saving = store->saveIdentity(std::move(record));
    (void)co_await saving;
}

QCoro::Task<std::expected<Opened, NativeIdentitySessionError>> openAway(NativeIdentityKeyRecord record, QString userId,
                                                                        std::shared_ptr<const E2EEAccountKey> account)
{
    // The closure owns the record, the user id and a share of the account key, so the background
    // job reads nothing that belongs to the waiting caller.
    auto job = [record = std::move(record), userId = std::move(userId), account = std::move(account)] {
        return open(record, userId, *account);
    };
    auto opening = runInBackground(std::move(job));
    std::expected<Opened, NativeIdentitySessionError> opened = co_await opening;
    co_return opened;
}

QCoro::Task<std::expected<E2EEIdentityKey::Created, E2EEError>>
createAway(std::shared_ptr<const E2EEAccountKey> account, QString userId)
{
    auto job = [account = std::move(account), userId = std::move(userId)] {
        return E2EEIdentityKey::create(*account, userId);
    };
    auto creating = runInBackground(std::move(job));
    std::expected<E2EEIdentityKey::Created, E2EEError> created = co_await creating;
    co_return created;
}

} // namespace

// Has three outcomes: the opened pair, SealedElsewhere when the envelope names another account
// key, and `unreadable` for everything else. The difference matters to identity(), which replaces
// a record only on SealedElsewhere; an unreadable one ends the request without a write.
std::expected<Opened, NativeIdentitySessionError> open(const NativeIdentityKeyRecord& record, const QString& userId,
                                                       const E2EEAccountKey& account)
{
    const auto unreadable = std::unexpected(NativeIdentitySessionError::unreadable);
    const std::optional<QByteArray> publicKey = E2EEBytes::data(record.publicKey);
    const std::optional<QByteArray> keyId = E2EEBytes::data(record.keyId);
    const std::optional<QByteArray> sealed = E2EEBytes::data(record.sealedPrivateKey);
    if (!publicKey || !keyId || !sealed)
        return unreadable;
    const auto header = E2EEEnvelope::header(*sealed);
    if (!header)
        return unreadable;
    // Comes before the checks below so that a record sealed under another account key is reported
    // as replaceable and not as unreadable.
    if (!E2EEBytes::equal(header->keyId, account.id()))
        return SealedElsewhere{};
    // The id is computed again from the public key, so a record whose two fields disagree is
    // refused before its private key is opened.
    const QByteArray computed = E2EEIdentityKey::keyId(*publicKey);
    if (!E2EEBytes::equal(computed, *keyId))
        return unreadable;
    auto privateKey = E2EEIdentityKey::open(*sealed, account, userId, *publicKey);
    if (!privateKey)
        return unreadable;
    return NativeIdentityKeyPair(userId, *publicKey, *keyId, std::move(*privateKey), record.version);
}

// `writing` changes one case only: a refused write stays `invalidRequest`, the error that makes
// NativeIdentityRequests re-check the account key, while the same refusal of a fetch becomes
// `unavailable`. Cancellations pass through unchanged, and errors of other types become
// `unavailable`.
NativeAnyError mapped(const NativeAnyError& error, bool writing)
{
    if (error.isCancellation())
        return error;
    const auto* sync = error.as<NativeSharedSyncError>();
    if (!sync)
        return NativeIdentitySessionError::unavailable;
    switch (sync->kind()) {
    case NativeSharedSyncError::Kind::offline:
        return NativeIdentitySessionError::offline;
    case NativeSharedSyncError::Kind::collaborationOff:
        return NativeIdentitySessionError::collaborationOff;
    case NativeSharedSyncError::Kind::invalidRequest:
        return writing ? NativeIdentitySessionError::invalidRequest : NativeIdentitySessionError::unavailable;
    default:
        return NativeIdentitySessionError::unavailable;
    }
}

QCoro::Task<std::expected<Pair, NativeIdentitySessionError>>
openCached(QString userId, std::shared_ptr<const E2EEAccountKey> account, std::shared_ptr<NativeSharedLocalStore> store)
{
    using Out = std::expected<Pair, NativeIdentitySessionError>;
    // The answer whenever the copy can't stand in for the service: no store, no account key, no
    // copy, or a copy sealed under another account key.
    const Out offline = std::unexpected(NativeIdentitySessionError::offline);
    if (!store || !account)
        co_return offline;
    auto loading = store->loadIdentity(userId);
    const auto loaded = co_await loading;
    // Tests in turn for a failed load, an empty result and a record that belongs to another user.
    if (!loaded || !*loaded || (*loaded)->userId != userId)
        co_return offline;
    const NativeSharedIdentityRecord& copy = **loaded;
    const NativeIdentityKeyRecord record{copy.publicKey, copy.keyId, copy.sealedPrivateKey, copy.version};
    auto opening = openAway(record, userId, account);
    const auto opened = co_await opening;
    // A copy that is present but can't be opened reports its own error, not `offline`.
    if (!opened)
        co_return Out(std::unexpected(opened.error()));
    if (const auto* pair = std::get_if<Pair>(&*opened))
        co_return Out(*pair);
    co_return offline;
}

QCoro::Task<std::expected<Pair, NativeAnyError>> identity(QString userId, std::shared_ptr<const E2EEAccountKey> account,
                                                          std::shared_ptr<const NativeCollaborationAPI> api,
                                                          QString token, std::shared_ptr<NativeSharedLocalStore> store)
{
    using Out = std::expected<Pair, NativeAnyError>;
    const auto failing = [](NativeIdentitySessionError error) { return Out(std::unexpected(NativeAnyError(error))); };
    // The background jobs dereference the account key, so a null one has to stop here.
    if (!account || !api)
        co_return failing(NativeIdentitySessionError::unavailable);
    // Counts writes that didn't take, across POST and PUT together; fetches don't count.
    int tries = 0;
    for (;;) {
        auto fetching = api->identityKey(token);
        const auto fetched = co_await fetching;
        if (!fetched) {
            NativeAnyError error = mapped(fetched.error(), false);
            // Only an offline fetch falls back to the local copy. Any other failure is returned
            // even if a copy exists.
            if (!isSessionError(error, NativeIdentitySessionError::offline))
                co_return Out(std::unexpected(std::move(error)));
            auto reading = openCached(userId, account, store);
            const auto cached = co_await reading;
            if (!cached)
                co_return failing(cached.error());
            co_return Out(*cached);
        }

        // Chosen afresh each round: POST when the service has no record, PUT when it has one this
        // account key can't open. If a POST conflicts because another device published first, the
        // next fetch finds that record and either opens it or moves on to PUT.
        QByteArray method = "POST";
        if (const std::optional<NativeIdentityKeyRecord>& served = *fetched) {
            auto opening = openAway(*served, userId, account);
            const auto opened = co_await opening;
            if (!opened)
                co_return failing(opened.error());
            if (const auto* pair = std::get_if<Pair>(&*opened)) {
                auto keeping = keepCopy(store, localCopy(userId, *served));
                co_await keeping;
                co_return Out(*pair);
            }
            method = "PUT";
        }

        // Each round makes a new pair; one whose write didn't take is dropped.
        auto creating = createAway(account, userId);
        const auto created = co_await creating;
        if (!created)
            co_return failing(NativeIdentitySessionError::unavailable);
        const NativeIdentityKeyUpload upload{E2EEBytes::base64URL(created->publicKey),
                                             E2EEBytes::base64URL(created->keyId),
                                             E2EEBytes::base64URL(created->sealed)};
        auto writing = api->writeIdentityKey(upload, method, token);
        const auto written = co_await writing;
        if (!written) {
            // Only a conflict is worth another round; other failures end the request, mapped as
            // failures of a write.
            if (!isConflict(written.error()))
                co_return Out(std::unexpected(mapped(written.error(), true)));
            // Has to precede the retry below: this refusal also counts as a conflict and would
            // otherwise use up the remaining tries and end as `unreadable`.
            if (method == "POST" && isRefusal(written.error(), NativeCollaborationCode::identityKeyMissing))
                co_return failing(NativeIdentitySessionError::encryptionOff);
            // With a limit of 3, the first and second conflicts raise the count to 1 and 2 and
            // fetch again; the third makes it 3 and gives up.
            if (++tries >= PublishTries)
                co_return failing(NativeIdentitySessionError::unreadable);
            continue;
        }
        // A successful write may still answer with a record other than the one sent. Only when all
        // three texts match is the private key created here the one behind the published record.
        if (written->keyId == upload.keyId && written->publicKey == upload.publicKey
            && written->sealedPrivateKey == upload.sealedPrivateKey) {
            auto keeping = keepCopy(store, localCopy(userId, *written));
            co_await keeping;
            // Built from the bytes just created, so nothing has to be opened again; only the
            // version comes from the service.
            co_return Out(NativeIdentityKeyPair(userId, created->publicKey, created->keyId, created->privateKey,
                                                written->version));
        }
        // The service kept another key: fetch what it holds now.
        if (++tries >= PublishTries)
            co_return failing(NativeIdentitySessionError::unreadable);
    }
}

} // namespace NativeIdentitySession
