/*
 * Builds the operations a first share runs on, and moves a private script to a new document id.
 * The closures set up by make hold their own copies of the sources, so they keep working after the
 * Sources value is gone. The identity and reidentify closures read the session token through
 * readToken on each call and stop there if that fails. reidentify then passes the token and one
 * new id to reidentifyOne, which repeats read, seal and move until it has an answer.
 */
#include "cloud/sharing/NativeShareEnvironment.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EERandom.h"
#include "model/NativeDocumentIdentity.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeReidentificationAPI.h"

namespace {

using TokenResult = std::expected<QString, NativeAnyError>;

// A missing credential store and a store that holds no token both come out as signed out, while a
// failed read passes on its own error. The shared pointer is taken by value so that the coroutine
// keeps the store alive while it runs.
QCoro::Task<TokenResult> readToken(std::shared_ptr<NativeCloudCredentialStoring> credentials)
{
    if (!credentials)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    auto stored = credentials->loadSessionToken();
    if (!stored)
        co_return std::unexpected(NativeAnyError(std::move(stored.error())));
    if (!*stored)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    co_return **stored;
}

} // namespace

QCoro::Task<std::expected<std::optional<NativeShareEnvironment::Move>, NativeAnyError>>
NativeShareEnvironment::reidentifyOne(std::shared_ptr<NativeReidentificationAPI> documents, QString token,
                                      QString formerID, QString newID, QString userId, AccountKey account)
{
    if (!documents || !account)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
    // The lineage tag depends on the user and the former id, not on the revision, so one tag
    // serves all attempts.
    const QString tag = account->documentLineageTag(userId, formerID);
    for (int attempts = 0;; ++attempts) {
        auto reading = documents->storedDocument(formerID, token);
        auto stored = co_await reading;
        if (!stored)
            co_return std::unexpected(std::move(stored.error()));
        // A script the service no longer holds is an empty success, not an error; the same goes
        // for the gone answer to the move below.
        if (!*stored)
            co_return std::optional<Move>();
        // The revision read here is both what the move is conditional on and the base of the new
        // one: a script stored at 7 is sealed for 8 and gives Move{formerID, newID, 7, 8}. The
        // text and the revision come from the same read, so a conflict has to start again from the
        // read.
        const qint64 revision = (*stored)->revision;
        auto json = (*stored)->json(*account, userId, formerID);
        if (!json)
            co_return std::unexpected(std::move(json.error()));
        auto sealed =
            NativeDocumentReidentification::seal(*json, newID, {tag, revision}, revision + 1, *account, userId);
        if (!sealed)
            co_return std::unexpected(std::move(sealed.error()));
        auto moving = documents->moveDocument(formerID, newID, revision, std::move(*sealed), token);
        auto moved = co_await moving;
        if (!moved)
            co_return std::unexpected(std::move(moved.error()));
        switch (*moved) {
        case NativeReidentificationOutcome::moved:
            co_return std::optional<Move>(Move{formerID, newID, revision, revision + 1});
        case NativeReidentificationOutcome::gone:
            co_return std::optional<Move>();
        case NativeReidentificationOutcome::conflict:
            // Conflicts at attempts 0 and 1 go round again and one at attempts 2 gives up, which
            // makes three reads and three moves at most.
            if (attempts >= 2)
                co_return std::optional<Move>();
            break;
        }
    }
}

NativeShareEnvironment NativeShareEnvironment::make(Sources sources)
{
    NativeShareEnvironment env;
    env.api = sources.api;
    env.account = [signedInUser = sources.signedInUser, email = sources.email]() -> std::optional<Account> {
        const std::optional<QString> userId = signedInUser ? signedInUser() : std::nullopt;
        if (!userId)
            return std::nullopt;
        const std::optional<QString> address = email ? email() : std::nullopt;
        if (!address)
            return std::nullopt;
        return Account{*userId, *address};
    };
    env.accountKey = [unlockedKey = sources.unlockedKey, keyUserId = sources.keyUserId](const QString& userId) {
        // Another user's key must never seal this user's script.
        if (!keyUserId || keyUserId() != std::optional<QString>(userId))
            return AccountKey();
        // A null key is the answer when there is none to use; reidentifyOne turns it into a
        // signed-out error before any request.
        return unlockedKey ? unlockedKey() : AccountKey();
    };
    env.token = [credentials = sources.credentials] { return readToken(credentials); };
    env.identity = [identity = sources.identity, credentials = sources.credentials](
                       QString userId,
                       AccountKey key) -> QCoro::Task<std::expected<IdentityKeyPair, NativeIdentityFailure>> {
        auto reading = readToken(credentials);
        auto token = co_await reading;
        // NativeIdentityFailure can't carry the token's error, so even a signed-out user ends as
        // other here, whereas reidentify passes the error on.
        if (!token)
            co_return std::unexpected(NativeIdentityFailure::other);
        if (!identity)
            co_return std::unexpected(NativeIdentityFailure::unavailable);
        auto asking = identity(userId, key, *token);
        std::expected<IdentityKeyPair, NativeIdentityFailure> pair = co_await asking;
        co_return pair;
    };
    env.reidentify = [documents = sources.documents, credentials = sources.credentials, newID = sources.newID](
                         QString formerID, QString userId,
                         AccountKey key) -> QCoro::Task<std::expected<std::optional<Move>, NativeAnyError>> {
        // Chosen once per call, so the attempts inside reidentifyOne all aim at the same id; a
        // second call picks another one.
        const QString fresh = newID ? newID() : NativeDocumentIdentity::freshID();
        auto reading = readToken(credentials);
        auto token = co_await reading;
        if (!token)
            co_return std::unexpected(std::move(token.error()));
        auto moving = reidentifyOne(documents, *token, formerID, fresh, userId, key);
        std::expected<std::optional<Move>, NativeAnyError> moved = co_await moving;
        co_return moved;
    };
    env.createKey = [] { return E2EERandom::bytes(48); };
    return env;
}
