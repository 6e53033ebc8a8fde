/*
 * Drives the encryption calls of NativeCloudAPIClient against a running ReferenceService and
 * checks both sides: what the caller gets back and, through the service's request log, what went
 * over the wire. Each test gets a fresh fixture with its own service and two signed-in accounts,
 * the second mostly to show that one account cannot see the other's methods or pairings. Calls go
 * through run(), which waits for the result, so statement order is request order. Failures are
 * reduced by failure() to a kind and status and compared with what failed() builds. Faults replace
 * the service's own answer where a test needs an odd one.
 */
#include "errors/NativeAPIFailure.h"
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeCloudError::Kind;

namespace {

template<typename T> T run(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// The kind and status of a failed call; nothing when it succeeded.
template<typename T>
std::optional<std::pair<Kind, std::optional<int>>> failure(const std::expected<T, NativeAnyError>& result)
{
    // An unexpected success gives an empty optional, which never equals the pair from failed(), so
    // the comparison fails instead of passing by accident.
    if (result)
        return std::nullopt;
    // An error that is no cloud error becomes status -1, which no HTTP answer has, so it cannot be
    // mistaken for an expected failure of kind message.
    const auto error = result.error().cloudError();
    if (!error)
        return std::pair(Kind::message, std::optional<int>(-1));
    return std::pair(error->kind(), result.error().httpStatus());
}

// Leaving the status out means "there must be no status", not "any status":
// failed(Kind::unauthorized) does not match an error that reports 401.
std::pair<Kind, std::optional<int>> failed(Kind kind, std::optional<int> status = std::nullopt)
{
    return {kind, status};
}

class EncryptionCallsTest : public ::testing::Test {
protected:
    // The client holds a pointer to the fixture's log, so it must not outlive the test. Its
    // failures can then be read from `log`.
    NativeCloudAPIClient client() { return {service.baseUrl(), nullptr, {&log}}; }

    const ReferenceService::LoggedRequest* find(const QList<ReferenceService::LoggedRequest>& logged,
                                                const QByteArray& method, const QByteArray& pathStart)
    {
        for (const auto& request : logged) {
            if (request.method == method && request.path.startsWith(pathStart))
                return &request;
        }
        return nullptr;
    }

    // Must stay declared before `a` and `b`: members are initialised in this order, and both
    // initialisers sign in at the service.
    ReferenceService service;
    NativeSupportLog log{nullptr};
    ReferenceService::Account a = service.signIn(u"a@example.test"_s, u"Ana"_s);
    ReferenceService::Account b = service.signIn(u"b@example.test"_s, u"Bo"_s);
};

// The first two strings come back as amkId and amkCheck, the inner method's second as its wrapped
// key. A recovery key leaves credential id and salt empty; a passkey fills both.
const NativeEncryptionEnrollment recoveryEnrollment{
    u"aWQtYQ"_s, u"Y2hlY2stYQ"_s, {u"recovery-key"_s, u"d3JhcC1yZWNvdmVyeQ"_s, std::nullopt, std::nullopt}};

} // namespace

TEST_F(EncryptionCallsTest, accountAndMethodsAgainstTheService)
{
    const NativeCloudAPIClient c = client();
    EXPECT_EQ(run(c.encryptionAccount(a.token)),
              (NativeEncryptionAccount{NativeEncryptionAccount::State::none, std::nullopt, std::nullopt, {}}));

    ASSERT_TRUE(run(c.enroll(recoveryEnrollment, a.token)));
    // Set up already, from this device or another: the second enrolment is a conflict.
    EXPECT_EQ(failure(run(c.enroll(recoveryEnrollment, a.token))), failed(Kind::conflict, 409));
    // A passkey's credential id holds "+", "/" and "=" as the service stores it.
    const QString credential = u"cr+ed/id="_s;
    ASSERT_TRUE(run(c.addMethod({u"passkey"_s, u"d3YipX8bWMZdy9C0"_s, credential, u"c2FsdA"_s}, a.token)));

    const auto account = run(c.encryptionAccount(a.token));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->state, NativeEncryptionAccount::State::encrypted);
    EXPECT_EQ(account->amkId, u"aWQtYQ"_s);
    EXPECT_EQ(account->amkCheck, u"Y2hlY2stYQ"_s);
    // Stops the test before the indexing below if a method is missing. The enrolment's own method
    // is expected first, the added one after it.
    ASSERT_EQ(account->methods.size(), 2);
    const auto& recovery = account->methods[0];
    const auto& passkey = account->methods[1];
    EXPECT_EQ(recovery.kind(), NativeEncryptionAccount::Method::Kind::recoveryKey);
    EXPECT_EQ(passkey.kind(), NativeEncryptionAccount::Method::Kind::passkey);
    EXPECT_EQ(passkey.credentialId, credential);
    EXPECT_EQ(passkey.prfSalt, u"c2FsdA"_s);
    // The call that added the passkey sent neither of these, so they have to come from the
    // service.
    EXPECT_TRUE(passkey.label && passkey.createdAt);
    // The other account knows nothing of it.
    EXPECT_EQ(run(c.encryptionAccount(b.token))->state, NativeEncryptionAccount::State::none);
    // A method can be added only to an account that is enrolled, and this one never was.
    EXPECT_EQ(failure(run(c.addMethod({u"recovery-key"_s, u"dw"_s, {}, {}}, b.token))), failed(Kind::conflict, 409));

    // Drops the requests made so far, so that the four calls below are entries 0 to 3 of the log.
    service.clearLog();
    EXPECT_EQ(run(c.wrappedAccountKey(recovery.id, std::nullopt, a.token)),
              NativeWrappedAccountKey{u"d3JhcC1yZWNvdmVyeQ"_s});
    EXPECT_EQ(run(c.wrappedAccountKey(passkey.id, credential, a.token)),
              NativeWrappedAccountKey{u"d3YipX8bWMZdy9C0"_s});
    // A wrong credential id and another account's token both answer 404, the same as a method that
    // doesn't exist.
    EXPECT_EQ(failure(run(c.wrappedAccountKey(passkey.id, u"other"_s, a.token))), failed(Kind::notFound, 404));
    EXPECT_EQ(failure(run(c.wrappedAccountKey(recovery.id, std::nullopt, b.token))), failed(Kind::notFound, 404));
    const auto logged = service.requestLog();
    ASSERT_EQ(logged.size(), 4);
    EXPECT_EQ(logged[0].path, "/api/encryption/methods/" + recovery.id.toUtf8() + "/wrapped");
    // Without a credential id the query is left out altogether, not sent as an empty parameter.
    EXPECT_EQ(logged[0].query, "");
    // All three special characters must be escaped: "+" as %2B, "/" as %2F, "=" as %3D. A bare "+"
    // in a query is commonly read as a space, and the id would no longer match.
    EXPECT_EQ(logged[1].query, "credentialId=cr%2Bed%2Fid%3D");

    // The passkey has to go first: that leaves the recovery key as the single method, which the
    // refusal below depends on. Removing twice is an error, unlike declining a pairing twice.
    EXPECT_TRUE(run(c.removeMethod(passkey.id, a.token)));
    EXPECT_EQ(failure(run(c.removeMethod(passkey.id, a.token))), failed(Kind::notFound, 404));
    // The service keeps the last way in.
    EXPECT_EQ(failure(run(c.removeMethod(recovery.id, a.token))), failed(Kind::conflict, 409));
    // Compared whole with the copy read earlier, so the refused removal must have left the method
    // unchanged.
    EXPECT_EQ(run(c.encryptionAccount(a.token))->methods, QList{recovery});

    // Every call carries the token, the API version, and a JSON type when it isn't a GET.
    for (const auto& request : service.requestLog()) {
        if (!request.path.startsWith("/api/encryption/"))
            continue;
        const std::string what = QByteArray(request.method + " " + request.path).toStdString();
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer")) << what;
        EXPECT_EQ(request.header("X-Quirewell-API-Version"), QByteArray("4")) << what;
        EXPECT_EQ(request.header("Content-Type").has_value(), request.method != "GET") << what;
    }
}

TEST_F(EncryptionCallsTest, pairingRunsItsCourseOnce)
{
    const NativeCloudAPIClient c = client();
    ASSERT_TRUE(run(c.enroll(recoveryEnrollment, a.token)));
    // A pairing moves in a fixed order: request, answer (sets the approver's key), reveal (sets
    // the requester's key and nonce), complete (sets the wrapped key and the status Keyed). Each
    // step below checks what it added.
    const auto asked = run(c.requestPairing(u"Y29tbWl0"_s, a.token));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->commitment, u"Y29tbWl0"_s);
    EXPECT_EQ(asked->status, NativePairingStatus::Pending);
    EXPECT_TRUE(asked->expiresAt);
    EXPECT_EQ(asked->approverPublicKey, std::nullopt);
    const QString id = asked->id;

    const auto pending = run(c.pendingPairings(a.token));
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1);
    // The list must give the same record as the request's own answer, field for field.
    EXPECT_EQ(pending->first(), *asked);
    EXPECT_EQ(run(c.pendingPairings(b.token))->size(), 0);
    EXPECT_EQ(failure(run(c.pairing(id, b.token))), failed(Kind::notFound, 404));

    ASSERT_TRUE(run(c.answerPairing(id, u"YXBwcm92ZXI"_s, a.token)));
    // Another trusted device comes second.
    EXPECT_EQ(failure(run(c.answerPairing(id, u"c2Vjb25k"_s, a.token))), failed(Kind::conflict, 409));
    // Still the first answer's key: the refused second answer must not overwrite it.
    EXPECT_EQ(run(c.pairing(id, a.token))->approverPublicKey, u"YXBwcm92ZXI"_s);

    ASSERT_TRUE(run(c.revealPairing(id, u"cmVxdWVzdGVy"_s, u"bm9uY2U"_s, a.token)));
    const auto revealed = run(c.pairing(id, a.token));
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->requesterPublicKey, u"cmVxdWVzdGVy"_s);
    EXPECT_EQ(revealed->nonce, u"bm9uY2U"_s);
    // The reveal alone delivers no key; that takes the completing call.
    EXPECT_EQ(revealed->wrappedAmk, std::nullopt);

    ASSERT_TRUE(run(c.completePairing(id, u"d3JhcHBlZA"_s, a.token)));
    const auto keyed = run(c.pairing(id, a.token));
    EXPECT_EQ(keyed->wrappedAmk, u"d3JhcHBlZA"_s);
    EXPECT_EQ(keyed->status, NativePairingStatus::Keyed);
    // Keyed is final: the pairing leaves the pending list, and completing or declining it
    // afterwards is a conflict.
    EXPECT_EQ(run(c.pendingPairings(a.token))->size(), 0);
    EXPECT_EQ(failure(run(c.completePairing(id, u"YWdhaW4"_s, a.token))), failed(Kind::conflict, 409));
    EXPECT_EQ(failure(run(c.declinePairing(id, a.token))), failed(Kind::conflict, 409));

    // Declined by either side; declining again changes nothing.
    const auto other = run(c.requestPairing(u"b3RoZXI"_s, a.token));
    ASSERT_TRUE(other);
    EXPECT_TRUE(run(c.declinePairing(other->id, a.token)));
    EXPECT_TRUE(run(c.declinePairing(other->id, a.token)));
    EXPECT_EQ(run(c.pairing(other->id, a.token))->status, NativePairingStatus::Declined);
    EXPECT_EQ(failure(run(c.answerPairing(other->id, u"YQ"_s, a.token))), failed(Kind::conflict, 409));

    // The reveal comes only after an answer.
    const auto early = run(c.requestPairing(u"ZWFybHk"_s, a.token));
    EXPECT_EQ(failure(run(c.revealPairing(early->id, u"cA"_s, u"bg"_s, a.token))), failed(Kind::conflict, 409));
}

TEST_F(EncryptionCallsTest, pairingsEndOnTheServiceClock)
{
    const NativeCloudAPIClient c = client();
    // Set before the requests, because the service derives the expiry from its own clock: midnight
    // plus 600 seconds gives 00:10:00.000.
    service.setClock(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC));
    const auto asked = run(c.requestPairing(u"Y29tbWl0"_s, a.token));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->expiresAt, u"2026-12-18T00:10:00.000Z"_s);
    // A second pairing that gets answered, to show that an answer doesn't extend the lifetime.
    const auto answered = run(c.requestPairing(u"YW5zd2VyZWQ"_s, a.token));
    ASSERT_TRUE(run(c.answerPairing(answered->id, u"YQ"_s, a.token)));

    // One millisecond before the end both still count as pending, the answered one included.
    service.advanceClock(599.999);
    EXPECT_EQ(run(c.pairing(asked->id, a.token))->status, NativePairingStatus::Pending);
    EXPECT_EQ(run(c.pendingPairings(a.token))->size(), 2);

    // Now exactly 600 seconds have passed. The limit is inclusive: at expiresAt itself a pairing
    // is already expired.
    service.advanceClock(0.001);
    EXPECT_EQ(run(c.pairing(asked->id, a.token))->status, NativePairingStatus::Expired);
    EXPECT_EQ(run(c.pairing(answered->id, a.token))->status, NativePairingStatus::Expired);
    EXPECT_EQ(run(c.pendingPairings(a.token))->size(), 0);
    EXPECT_EQ(failure(run(c.answerPairing(asked->id, u"YQ"_s, a.token))), failed(Kind::conflict, 409));
    EXPECT_EQ(failure(run(c.revealPairing(answered->id, u"cA"_s, u"bg"_s, a.token))), failed(Kind::conflict, 409));
}

TEST_F(EncryptionCallsTest, idsThatAreNotOneSegmentAreRefusedUnsent)
{
    const NativeCloudAPIClient c = client();
    service.clearLog();
    // No status is expected, since no HTTP answer exists for a call that was never sent.
    const auto invalid = failed(Kind::invalidResponse);
    // As path segments these would change the address: "." and ".." are resolved away by URL
    // rules, so ".." after "methods/" would point at the parent path, and an empty id names no
    // item.
    for (const QString& id : {u""_s, u"."_s, u".."_s}) {
        const std::string what = id.toStdString();
        EXPECT_EQ(failure(run(c.removeMethod(id, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.wrappedAccountKey(id, u"cred"_s, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.answerPairing(id, u"YQ"_s, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.revealPairing(id, u"cA"_s, u"bg"_s, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.completePairing(id, u"dw"_s, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.declinePairing(id, a.token))), invalid) << what;
        EXPECT_EQ(failure(run(c.pairing(id, a.token))), invalid) << what;
    }
    EXPECT_TRUE(service.requestLog().isEmpty());
    // Each refusal is noted for support like any other failed call (the log keeps the newest 20).
    EXPECT_EQ(log.entries().size(), NativeSupportLog::capacity);
    EXPECT_EQ(log.entries().last().errorName, u"NativeCloudError"_s);

    // Any other id stays one segment, "/" and all.
    EXPECT_EQ(failure(run(c.removeMethod(u"a/b c"_s, a.token))), failed(Kind::notFound, 404));
    // Three dots have no special meaning in a path, so this id is sent as it stands.
    EXPECT_EQ(failure(run(c.pairing(u"..."_s, a.token))), failed(Kind::notFound, 404));
    const auto logged = service.requestLog();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].method, "DELETE");
    EXPECT_EQ(logged[0].path, "/api/encryption/methods/a%2Fb%20c");
    EXPECT_EQ(logged[1].path, "/api/encryption/pairings/...");
}

TEST_F(EncryptionCallsTest, answersPassThroughTheSharedCheck)
{
    const NativeCloudAPIClient c = client();
    using Fault = ReferenceService::Fault;

    // Confirmations take any 2xx, with or without a body.
    service.addFault(Fault{.method = "DELETE", .path = "/api/encryption/methods/*", .status = 204});
    // The account has no method "m1", so this success can come only from the prepared 204.
    EXPECT_TRUE(run(c.removeMethod(u"m1"_s, a.token)));
    service.addFault(Fault{.method = "POST", .path = "/api/encryption/pairings/*", .status = 204});
    EXPECT_TRUE(run(c.declinePairing(u"p1"_s, a.token)));
    service.addFault(Fault{.path = "/api/encryption/methods", .status = 200, .body = "not json"});
    // The body isn't JSON and still passes, because a confirmation is judged by its status alone.
    EXPECT_TRUE(run(c.addMethod({u"icloud"_s, {}, {}, {}}, a.token)));

    struct Case {
        Fault fault;
        std::pair<Kind, std::optional<int>> expected;
        // Left empty where the message isn't checked.
        QString description;
    };
    // An unknown state, or a single method lacking its fields, makes the whole answer invalid
    // despite the 200. For other failures the service's own error text wins, and without one the
    // message names the status.
    const QList<Case> cases = {
        {{.status = 200, .body = R"({"account":{"state":"paused"}})"},
         failed(Kind::invalidResponse, 200),
         u"Quirewell Cloud returned an invalid response."_s},
        {{.status = 200, .body = R"({"state":"encrypted","methods":[{"id":"m"}]})"},
         failed(Kind::invalidResponse, 200),
         u"Quirewell Cloud returned an invalid response."_s},
        {{.status = 401}, failed(Kind::unauthorized), {}},
        {{.status = 426}, failed(Kind::updateRequired), {}},
        {{.status = 404, .body = R"({"error":"Gone away."})"}, failed(Kind::notFound, 404), u"Gone away."_s},
        {{.status = 503}, failed(Kind::message, 503), u"Quirewell Cloud returned HTTP 503."_s},
    };
    // Taken by copy because the path is filled in here. Each fault is added right before the one
    // call meant to receive it.
    for (Case c0 : cases) {
        c0.fault.path = "/api/encryption/account";
        service.addFault(c0.fault);
        const auto result = run(c.encryptionAccount(a.token));
        EXPECT_EQ(failure(result), c0.expected) << c0.fault.status.value_or(0);
        if (!c0.description.isEmpty()) {
            EXPECT_EQ(result.error().cloudError()->errorDescription(), c0.description);
        }
    }
    // A support code given with the answer travels with the failure.
    service.addFault(
        Fault{.path = "/api/encryption/pairings/p1", .status = 404, .headers = {{"X-Request-Id", "ABCDE-FGHJK"}}});
    const auto missing = run(c.pairing(u"p1"_s, a.token));
    EXPECT_EQ(failure(missing), failed(Kind::notFound, 404));
    EXPECT_EQ(missing.error().supportCode(), u"ABCDE-FGHJK"_s);

    // Bare forms of the answers read too.
    service.addFault(Fault{.path = "/api/encryption/pairings/pending", .status = 200, .body = R"([{"id":"x"}])"});
    EXPECT_EQ(run(c.pendingPairings(a.token))->size(), 1);
    service.addFault(Fault{.path = "/api/encryption/pairings/pending", .status = 200, .body = R"({})"});
    // An object without a list is an invalid answer, not an empty list.
    EXPECT_EQ(failure(run(c.pendingPairings(a.token))), failed(Kind::invalidResponse, 200));
    service.addFault(
        Fault{.path = "/api/encryption/pairings", .status = 201, .body = R"({"id":"p9","publicKey":"cA"})"});
    // The answer's "publicKey" is read as the requester's key.
    EXPECT_EQ(run(c.requestPairing(u"Yw"_s, a.token))->requesterPublicKey, u"cA"_s);
}
