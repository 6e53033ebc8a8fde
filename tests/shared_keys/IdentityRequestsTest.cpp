/*
 * Runs NativeIdentityRequests against a reference service, with the real client and a file store
 * in a temporary folder. A test queues faults on the service, asks for an identity, and spins the
 * event loop until the task settles. It then checks the result three ways: the pair or error
 * handed back, the GET, POST and PUT requests in the service's log, and the copy left in the
 * store. The last two tests need no service: one maps service errors to session errors, the other
 * follows an account re-check across two threads.
 */
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeIdentitySession.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Pair = NativeIdentityRequests::Pair;
using IdentityRequestsResult = NativeIdentityRequests::Result;
using Fault = ReferenceService::Fault;

// Faults and request counts are both matched on this path, so calls to other endpoints do not
// change the numbers the tests expect.
const QByteArray IdentityPath = "/api/encryption/identity-key";

// An error type defined just for these tests. Finding it in a result proves the token provider's
// error was handed on as it was, not turned into a session error.
struct TokenTrouble {};

// The result of fromRawRepresentation is dereferenced unchecked, so the byte count must be one it
// accepts. Each call draws new random bytes; tests rely on two calls giving keys that cannot open
// each other's sealed data.
std::shared_ptr<const E2EEAccountKey> freshAccountKey()
{
    return std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
}

// QCoro::waitFor needs a result it can make empty first; a key pair has no empty form.
QCoro::Task<std::optional<IdentityRequestsResult>> settled(QCoro::Task<IdentityRequestsResult> task)
{
    IdentityRequestsResult result = co_await task;
    co_return std::optional<IdentityRequestsResult>(std::move(result));
}

// The optional added by settled is filled whenever the task finishes, so the dereference removes
// that wrapper alone and leaves the success or error inside.
IdentityRequestsResult waitFor(QCoro::Task<IdentityRequestsResult> task)
{
    return *waitForTask(settled(std::move(task)));
}

// Gives nullopt for a success and also for an error of another type. A test that expects success
// therefore has to assert the result itself as well.
std::optional<NativeIdentitySessionError> sessionError(const IdentityRequestsResult& result)
{
    if (result)
        return std::nullopt;
    const auto* error = result.error().as<NativeIdentitySessionError>();
    return error ? std::optional(*error) : std::nullopt;
}

// One writer with encryption set up at the reference service, a shared store in a temporary folder, and
// the real service client.
class IdentityRequests : public ::testing::Test {
protected:
    // Without enrolment the first publish is refused and ends as encryptionOff, as the
    // IdentityRequestsBeforeEncryption test shows.
    void SetUp() override { ASSERT_EQ(service.enrollEncryption(ada.token), 201); }

    // The counter is shared with the test, which reads it after the request has settled. It is
    // atomic because a provider may be called on another thread. QCoro tasks start at once and
    // this body does not suspend, so its captures are read while the closure is still alive.
    NativeIdentityRequests::TokenProvider tokenCounting(std::shared_ptr<std::atomic<int>> calls)
    {
        return [token = ada.token, calls]() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
            ++*calls;
            co_return token;
        };
    }

    // Starts the request without waiting for it, so two calls in a row overlap. By default there
    // is no account re-check and the token count goes to a counter nobody reads.
    QCoro::Task<IdentityRequestsResult>
    ask(std::shared_ptr<const E2EEAccountKey> key, NativeIdentityRequests::AccountRecheck recheck = {},
        std::shared_ptr<std::atomic<int>> tokens = std::make_shared<std::atomic<int>>())
    {
        return requests.identity(ada.userId, std::move(key), api, tokenCounting(std::move(tokens)), store,
                                 std::move(recheck));
    }

    IdentityRequestsResult askNow(std::shared_ptr<const E2EEAccountKey> key,
                                  NativeIdentityRequests::AccountRecheck recheck = {})
    {
        return waitFor(ask(std::move(key), std::move(recheck)));
    }

    // Counts over the whole log since the service started or since the last clearLog, so a key
    // published as preparation is included unless the test clears the log first.
    int requestsTo(const QByteArray& method)
    {
        int count = 0;
        for (const auto& request : service.requestLog())
            count += request.method == method && request.path == IdentityPath ? 1 : 0;
        return count;
    }

    // A failed load and a user without a record both come out as nullopt. It reads through the
    // current store member, so it follows a test that swaps the store.
    std::optional<NativeSharedIdentityRecord> storedCopy()
    {
        auto loading = store->loadIdentity(ada.userId);
        const auto loaded = waitForTask(std::move(loading));
        return loaded ? *loaded : std::nullopt;
    }

    // The ASSERT returns from this helper alone; the calling test is marked as failed but goes on.
    void storeCopy(NativeSharedIdentityRecord record)
    {
        auto saving = store->saveIdentity(std::move(record));
        ASSERT_TRUE(waitForTask(std::move(saving)));
    }

    // True means the stored private key opens under the given account key, for the pair's user and
    // public key, and yields the same key the pair holds. This is how tests tell which account key
    // a copy was sealed under.
    static bool opensWith(const Pair& pair, const E2EEAccountKey& key, const NativeSharedIdentityRecord& copy)
    {
        const auto opened =
            E2EEIdentityKey::open(*E2EEBytes::data(copy.sealedPrivateKey), key, pair.userId(), pair.publicKey());
        return opened && opened->publicKey() == pair.privateKey().publicKey();
    }

    // The declaration order matters: the account and the client need the running service, and the
    // store needs the folder. Members are destroyed in reverse, so requests goes first, while
    // everything it was given still exists.
    ReferenceService service;
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    QTemporaryDir folder;
    std::shared_ptr<NativeSharedLocalStore> store = std::make_shared<NativeSharedFileStore>(folder.path());
    std::shared_ptr<const NativeCollaborationAPI> api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
    // The account key most tests ask with. Another call to freshAccountKey plays the part of a
    // different or renewed account key.
    std::shared_ptr<const E2EEAccountKey> account = freshAccountKey();
    NativeIdentityRequests requests;
};

// The second caller asks with a different account key while the first request is still running. It
// joins that request, so its own key and token provider go unused: its token count stays 0 and the
// stored copy opens under the first caller's key.
TEST_F(IdentityRequests, TwoCallersAtOnceShareOneFetchAndAFirstKeyIsPublishedAndKept)
{
    auto firstTokens = std::make_shared<std::atomic<int>>();
    auto secondTokens = std::make_shared<std::atomic<int>>();

    auto first = ask(account, {}, firstTokens);
    auto second = ask(freshAccountKey(), {}, secondTokens);
    const IdentityRequestsResult one = waitFor(std::move(first));
    const IdentityRequestsResult two = waitFor(std::move(second));

    ASSERT_TRUE(one) << (sessionError(one) ? nativeIdentitySessionErrorName(*sessionError(one)).toStdString() : "");
    ASSERT_TRUE(two);
    EXPECT_TRUE(one->isSame(*two));
    // One GET finds no key on file and one POST publishes version 1; a second flight would raise
    // these counts.
    EXPECT_EQ(requestsTo("GET"), 1);
    EXPECT_EQ(requestsTo("POST"), 1);
    EXPECT_EQ(*firstTokens, 1);
    EXPECT_EQ(*secondTokens, 0);
    const Pair& pair = *one;
    EXPECT_EQ(pair.userId(), ada.userId);
    EXPECT_EQ(pair.version(), 1);
    EXPECT_EQ(pair.publicKey(), pair.privateKey().publicKey());
    EXPECT_EQ(pair.keyId(), E2EEIdentityKey::keyId(pair.publicKey()));
    // The exact text is pinned, so a change that let private key material into the description
    // would fail here.
    EXPECT_EQ(pair.description(),
              QStringLiteral("NativeIdentityKeyPair(keyId: ") + E2EEBytes::base64URL(pair.keyId()) + ", version: 1)");
    const auto copy = storedCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->keyId, E2EEBytes::base64URL(pair.keyId()));
    EXPECT_EQ(copy->version, 1);
    EXPECT_TRUE(opensWith(pair, *account, *copy));
}

// A flight started on another thread (one with its own event loop) is joined from this one: one fetch,
// one pair, each caller resumed on its own thread.
TEST_F(IdentityRequests, ACallerOnAnotherThreadSharesTheFlight)
{
    // Holding the answer keeps the first flight open until release, so the second caller is sure
    // to find it in progress.
    service.addFault({.method = "GET", .path = IdentityPath, .hold = true});
    QThread worker;
    worker.start();
    // An object living on the worker thread; functors invoked through it run in that thread's
    // event loop.
    QObject context;
    context.moveToThread(&worker);
    // The worker fills the plain fields first and sets done last. Reading done as true on the
    // test's thread makes the earlier writes visible there, so result and resumedOn need no lock.
    struct Outcome {
        std::optional<IdentityRequestsResult> result;
        QThread* resumedOn = nullptr;
        std::atomic<bool> done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    // Captures nothing and takes all it needs as parameters, because a coroutine copies its
    // parameters into its own frame, where they stay valid across the suspension at co_await.
    auto asking = [](NativeIdentityRequests* requests, QString userId, std::shared_ptr<const E2EEAccountKey> key,
                     std::shared_ptr<const NativeCollaborationAPI> api, NativeIdentityRequests::TokenProvider token,
                     std::shared_ptr<NativeSharedLocalStore> store,
                     std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        auto task = requests->identity(userId, key, api, token, store);
        IdentityRequestsResult result = co_await task;
        outcome->result = std::move(result);
        outcome->resumedOn = QThread::currentThread();
        outcome->done = true;
    };
    QMetaObject::invokeMethod(&context, [&, outcome] {
        auto running = asking(&requests, ada.userId, account, api, tokenCounting(std::make_shared<std::atomic<int>>()),
                              store, outcome);
        // Letting go of the task object does not cancel a QCoro coroutine; it runs on and reports
        // through outcome.
        Q_UNUSED(running);
    });
    // From here on the worker's GET has reached the service and waits there, so asking next and
    // releasing afterwards makes the second call join it.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);

    auto mine = ask(freshAccountKey());
    service.release();
    const IdentityRequestsResult here = waitFor(std::move(mine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done.load(); }));
    // The thread is stopped before the checks below, since an ASSERT that returned early would
    // destroy a QThread that is still running, which Qt treats as fatal.
    worker.quit();
    worker.wait();

    ASSERT_TRUE(here);
    ASSERT_TRUE(outcome->result && *outcome->result);
    EXPECT_TRUE(here->isSame(**outcome->result));
    EXPECT_EQ(outcome->resumedOn, &worker);
    EXPECT_EQ(requestsTo("GET"), 1);
}

// The first request has settled, so there is no flight to join and the service is asked again. The
// second GET returns the record published by the first request, which opens under the same account
// key, so no second POST follows.
TEST_F(IdentityRequests, ALaterRequestFetchesAgainAndOpensTheServedKey)
{
    const IdentityRequestsResult first = askNow(account);
    ASSERT_TRUE(first);

    const IdentityRequestsResult again = askNow(account);

    ASSERT_TRUE(again);
    // The key id matches but the pair does not: isSame holds for callers that shared one flight,
    // not for two pairs that carry equal keys.
    EXPECT_FALSE(first->isSame(*again));
    EXPECT_EQ(again->keyId(), first->keyId());
    EXPECT_EQ(again->privateKey().publicKey(), first->publicKey());
    EXPECT_EQ(requestsTo("GET"), 2);
    EXPECT_EQ(requestsTo("POST"), 1);
}

// What a failed fetch gives, with and without a usable local copy.
TEST_F(IdentityRequests, AFailedFetchUsesTheLocalCopyOnlyWhenTheServiceCannotBeReached)
{
    // A real publish comes first, so that the good copy, and the records derived from it, start
    // from something that opens under the account key.
    const IdentityRequestsResult published = askNow(account);
    ASSERT_TRUE(published);
    const NativeSharedIdentityRecord good = *storedCopy();
    NativeSharedIdentityRecord otherUser = good;
    otherUser.userId = QStringLiteral("someone-else");
    // A well-formed record for the right user, sealed under an account key that the asking account
    // does not have.
    const auto elsewhere = E2EEIdentityKey::create(*freshAccountKey(), ada.userId);
    const NativeSharedIdentityRecord sealedElsewhere{ada.userId, E2EEBytes::base64URL(elsewhere->publicKey),
                                                     E2EEBytes::base64URL(elsewhere->keyId),
                                                     E2EEBytes::base64URL(elsewhere->sealed), 4};
    NativeSharedIdentityRecord damaged = good;
    QByteArray sealed = *E2EEBytes::data(good.sealedPrivateKey);
    // Flips the lowest bit of the last byte, so 0x41 would become 0x40. Length and encoding stay
    // valid and the key id still matches, which leaves the opening itself to fail.
    sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 0x01);
    damaged.sealedPrivateKey = E2EEBytes::base64URL(sealed);

    struct Case {
        const char* name;
        Fault fault;
        std::optional<NativeSharedIdentityRecord> copy;
        std::optional<NativeIdentitySessionError> error; // none: the pair comes from the copy
    };
    const Fault unreachable{.method = "GET", .path = IdentityPath, .count = 2, .closeSocket = true};
    const Fault busy{.method = "GET", .path = IdentityPath, .status = 503};
    const Fault broken{.method = "GET", .path = IdentityPath, .status = 500};
    const Fault signedOut{.method = "GET", .path = IdentityPath, .status = 401};
    // The first four rows keep the good copy and vary the failure: 503 and a closed socket fall
    // back to it, while 500 and 401 report unavailable in spite of it. The last four keep the 503
    // and vary the copy: an absent one, another user's and one sealed elsewhere count as having
    // none, but a damaged one is reported as unreadable.
    const std::vector<Case> cases{
        {"503 with a copy", busy, good, std::nullopt},
        {"unreachable with a copy", unreachable, good, std::nullopt},
        {"500 with a copy", broken, good, NativeIdentitySessionError::unavailable},
        {"401 with a copy", signedOut, good, NativeIdentitySessionError::unavailable},
        {"503 with no copy", busy, std::nullopt, NativeIdentitySessionError::offline},
        {"503 with another user's copy", busy, otherUser, NativeIdentitySessionError::offline},
        {"503 with a copy sealed elsewhere", busy, sealedElsewhere, NativeIdentitySessionError::offline},
        {"503 with a copy that does not open", busy, damaged, NativeIdentitySessionError::unreadable},
    };

    for (const Case& c : cases) {
        // A new folder and store for each case, so that a copy saved by an earlier row cannot
        // answer for this one.
        QTemporaryDir caseFolder;
        store = std::make_shared<NativeSharedFileStore>(caseFolder.path());
        if (c.copy)
            storeCopy(*c.copy);
        // Drops faults the previous row did not use up, such as one with a count of 2, before the
        // next is queued.
        service.clearFaults();
        service.addFault(c.fault);

        const IdentityRequestsResult result = askNow(account);

        if (c.error) {
            EXPECT_EQ(sessionError(result), c.error) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            // The published key id shows that the pair came from the copy and that no new key was
            // made.
            EXPECT_EQ(result->keyId(), published->keyId()) << c.name;
            EXPECT_EQ(result->version(), 1) << c.name;
        }
    }
}

// Each try is a GET that finds no key and a POST refused with 409. After the third the request
// gives up, which is why the fault covers three POSTs. Nothing is stored, as no key was settled.
TEST_F(IdentityRequests, ThreePublishesThatDoNotSettleLeaveTheKeyUnreadable)
{
    service.addFault({.method = "POST",
                      .path = IdentityPath,
                      .count = 3,
                      .status = 409,
                      .body = R"({"error":"An identity key is already on file.","code":"identity_key_exists"})"});

    const IdentityRequestsResult result = askNow(account);

    EXPECT_EQ(sessionError(result), NativeIdentitySessionError::unreadable);
    EXPECT_EQ(requestsTo("GET"), 3);
    EXPECT_EQ(requestsTo("POST"), 3);
    EXPECT_FALSE(storedCopy());
}

// The service answered a publish with another key than was sent: what it holds is fetched again, and
// served when it opens. A refusal of the replacement for a missing key counts as a try, like any 409.
TEST_F(IdentityRequests, APublishThatDoesNotSettleFetchesAgainAndTakesTheServedKey)
{
    // The service keeps the key it was sent, but its answer carries a damaged key id. The publish
    // does not count as settled, and the second GET brings the stored key, which opens without
    // another POST.
    service.addFault({.method = "POST", .path = IdentityPath, .damageMember = "keyId"});

    const IdentityRequestsResult result = askNow(account);

    ASSERT_TRUE(result);
    EXPECT_EQ(requestsTo("GET"), 2);
    EXPECT_EQ(requestsTo("POST"), 1);
    EXPECT_EQ(E2EEBytes::base64URL(result->keyId()), storedCopy()->keyId);

    service.clearLog();
    // The key on file does not open under this account key, so each try attempts a PUT to replace
    // it. Three refusals use up the tries, just as refused POSTs do.
    const std::shared_ptr<const E2EEAccountKey> renewed = freshAccountKey();
    service.addFault({.method = "PUT",
                      .path = IdentityPath,
                      .count = 3,
                      .status = 409,
                      .body = R"({"error":"No identity key is on file.","code":"identity_key_missing"})"});
    EXPECT_EQ(sessionError(askNow(renewed)), NativeIdentitySessionError::unreadable);
    EXPECT_EQ(requestsTo("PUT"), 3);
}

// The former account key publishes version 1. The current one cannot open it, so a new key is made
// and sent with PUT as version 1 + 1 = 2, and the local copy is overwritten with it.
TEST_F(IdentityRequests, AKeySealedUnderAnotherAccountKeyIsReplacedWithTheNextVersion)
{
    const std::shared_ptr<const E2EEAccountKey> former = freshAccountKey();
    ASSERT_TRUE(askNow(former));

    const IdentityRequestsResult result = askNow(account);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->version(), 2);
    EXPECT_EQ(requestsTo("PUT"), 1);
    const auto copy = storedCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->version, 2);
    EXPECT_TRUE(opensWith(*result, *account, *copy));
}

// Unlike a key sealed under another account key, a record whose key id is damaged leads to no
// replacement, so a corrupt answer cannot cause a key on file to be overwritten.
TEST_F(IdentityRequests, AServedRecordThatDoesNotOpenIsUnreadableAndNoKeyIsMade)
{
    ASSERT_TRUE(askNow(account));
    // Removes the POST of the first publish from the log, so the zero counts below speak of the
    // second request alone.
    service.clearLog();
    service.addFault({.method = "GET", .path = IdentityPath, .damageMember = "keyId"});

    const IdentityRequestsResult result = askNow(account);

    EXPECT_EQ(sessionError(result), NativeIdentitySessionError::unreadable);
    EXPECT_EQ(requestsTo("PUT"), 0);
    EXPECT_EQ(requestsTo("POST"), 0);
}

// The account is signed in but not enrolled for encryption. The service therefore refuses the
// first publish, and that refusal has its own error, apart from unavailable and invalidRequest.
TEST(IdentityRequestsBeforeEncryption, AFirstPublishRefusedForMissingEncryptionIsEncryptionOff)
{
    ReferenceService service;
    const ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"));
    QTemporaryDir folder;
    NativeIdentityRequests requests;

    auto asking = requests.identity(
        ben.userId, freshAccountKey(),
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{}),
        [token = ben.token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; },
        std::make_shared<NativeSharedFileStore>(folder.path()));
    const IdentityRequestsResult result = waitFor(std::move(asking));

    EXPECT_EQ(sessionError(result), NativeIdentitySessionError::encryptionOff);
}

// An invalid request is final unless the account re-check brings another account key; then one more
// attempt runs with it.
TEST_F(IdentityRequests, AnInvalidPublishIsRetriedOnceOnlyWithAChangedAccountKey)
{
    const std::shared_ptr<const E2EEAccountKey> renewed = freshAccountKey();
    struct Case {
        const char* name;
        std::shared_ptr<const E2EEAccountKey> recheck;
        bool succeeds;
    };
    // The succeeding row has to come last. The refused rows leave no key on file, so each next row
    // publishes with POST and meets the fault; once a key is stored, a later request would no
    // longer start with a POST.
    const std::vector<Case> cases{
        {"no key", nullptr, false},
        {"the same key", account, false},
        {"another key", renewed, true},
    };

    for (const Case& c : cases) {
        service.clearFaults();
        service.addFault({.method = "POST", .path = IdentityPath, .status = 400, .body = R"({"error":"Bad key."})"});
        auto rechecks = std::make_shared<int>(0);
        auto recheck = [key = c.recheck, rechecks]() -> QCoro::Task<std::shared_ptr<const E2EEAccountKey>> {
            ++*rechecks;
            co_return key;
        };

        const IdentityRequestsResult result = askNow(account, recheck);

        // The re-check runs once in each row, also when the second attempt succeeds.
        EXPECT_EQ(*rechecks, 1) << c.name;
        if (c.succeeds) {
            ASSERT_TRUE(result) << c.name;
            // The copy opens under the renewed key, which shows that the second attempt sealed
            // with the key from the re-check and not with the one first passed in.
            EXPECT_TRUE(opensWith(*result, *renewed, *storedCopy())) << c.name;
        } else {
            EXPECT_EQ(sessionError(result), NativeIdentitySessionError::invalidRequest) << c.name;
        }
    }
}

TEST_F(IdentityRequests, FailuresOfTheTokenAndCancellationsArriveUnchanged)
{
    auto failingToken = []() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
        co_return std::unexpected(NativeAnyError(TokenTrouble{}));
    };

    auto asking = requests.identity(ada.userId, account, api, failingToken, store);
    const IdentityRequestsResult result = waitFor(std::move(asking));

    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().as<TokenTrouble>());
    // Cancellation keeps its nature for a read (false) and a write (true), and whether it arrives
    // as a cancellation error or as an aborted network operation.
    EXPECT_TRUE(NativeIdentitySession::mapped(NativeCancellationError{}, false).isCancellation());
    EXPECT_TRUE(
        NativeIdentitySession::mapped(NativeURLError{QNetworkReply::OperationCanceledError}, true).isCancellation());
}

// The service's errors as a fetch and a publish report them.
TEST(IdentitySessionErrors, ServiceErrorsMapByWhetherTheCallWrote)
{
    using E = NativeIdentitySessionError;
    // The expected session error when the failed call was a read (mapped with false) and when it
    // was a write (mapped with true).
    struct Case {
        NativeSharedSyncError error;
        E reading;
        E writing;
    };
    // Only invalidRequest depends on the direction: a read reports it as unavailable, a write
    // keeps it. Offline and collaborationOff keep their kind both ways, and the remaining rows all
    // become unavailable.
    const std::vector<Case> cases{
        {NativeSharedSyncError::offline(), E::offline, E::offline},
        {NativeSharedSyncError::collaborationOff(), E::collaborationOff, E::collaborationOff},
        {NativeSharedSyncError::invalidRequest(), E::unavailable, E::invalidRequest},
        {NativeSharedSyncError::signedOut(), E::unavailable, E::unavailable},
        {NativeSharedSyncError::server(500), E::unavailable, E::unavailable},
        {NativeSharedSyncError::rateLimited(5), E::unavailable, E::unavailable},
        {NativeSharedSyncError::refused(NativeCollaborationCode::identityKeyMismatch, {}), E::unavailable,
         E::unavailable},
        {NativeSharedSyncError::invalidResponse(), E::unavailable, E::unavailable},
    };

    for (const Case& c : cases) {
        EXPECT_EQ(*NativeIdentitySession::mapped(c.error, false).as<E>(), c.reading)
            << c.error.debugName().toStdString();
        EXPECT_EQ(*NativeIdentitySession::mapped(c.error, true).as<E>(), c.writing)
            << c.error.debugName().toStdString();
    }
}

// The application's re-check runs the controller's refresh on the controller's thread and hands its
// account key back on the asking thread; a controller that is gone yields no key.
TEST(IdentityRecheck, TheControllersRefreshRunsOnItsThreadAndTheKeyComesBackOnTheAskersThread)
{
    QThread* refreshedOn = nullptr;
    NativeEncryptionController::Services services;
    // Called during the controller's refresh, so it can record the thread. Returning no identity
    // leaves the controller without an account key, hence the null key expected below.
    services.identity = [&refreshedOn]() -> std::optional<NativeEncryptionController::Identity> {
        refreshedOn = QThread::currentThread();
        return std::nullopt;
    };
    auto controller = std::make_unique<NativeEncryptionController>(std::move(services));
    const NativeIdentityRequests::AccountRecheck recheck = NativeIdentityRequests::encryptionRecheck(controller.get());
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    struct Outcome {
        // Starts as a real key, so finding null at the end proves that the re-check delivered null
        // and that the field was not merely left untouched.
        NativeIdentityRequests::AccountKey key = std::make_shared<const E2EEAccountKey>(*freshAccountKey());
        QThread* resumedOn = nullptr;
        std::atomic<bool> done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto asking = [](NativeIdentityRequests::AccountRecheck recheck,
                     std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        auto task = recheck();
        outcome->key = co_await task;
        outcome->resumedOn = QThread::currentThread();
        outcome->done = true;
    };

    QMetaObject::invokeMethod(&context, [&] {
        auto running = asking(recheck, outcome);
        Q_UNUSED(running);
    });
    // This wait also keeps the event loop of the controller's thread running, which the refresh
    // needs to be carried out here while the worker waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done.load(); }));
    // The re-check function outlives its controller. The next call has to notice that the
    // controller is gone and finish with a null key.
    controller.reset();
    const auto afterwards = waitForTask(recheck());
    worker.quit();
    worker.wait();

    EXPECT_EQ(refreshedOn, QThread::currentThread());
    EXPECT_EQ(outcome->resumedOn, &worker);
    EXPECT_EQ(outcome->key, nullptr);
    EXPECT_EQ(afterwards, nullptr);
}

} // namespace
