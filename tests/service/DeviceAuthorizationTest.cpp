/*
 * Tests signing in by device code: checking and decoding the service's answers, starting and
 * polling an authorization, and signing out. The first two tests work on plain values, without a
 * service. The rest use a fixture with a reference service, a network and a support log, where
 * injected faults or a clock set by the test decide the answer to a call. Polling depends on time,
 * so the clock must be moved between polls that are meant to be on schedule.
 */
#include "service/DeviceCodeResponse.h"
#include "errors/NativeAPIFailure.h"
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"

#include "platform/QtPrinters.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The service address that the links in the validation table are compared with.
const QUrl root(QStringLiteral("https://api.example.test"));

// The lifetime of 3600 and the interval of 60 are the largest values allowed, so the unchanged
// case also proves that both limits are inclusive.
DeviceCodeResponse goodCode()
{
    return {QStringLiteral("d3v1c3"), 3600, 60, QStringLiteral("ABCD-1234"),
            QStringLiteral("https://api.example.test/device?user_code=ABCD-1234")};
}

template<typename T> T deviceAuthorizationRun(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

class DeviceAuthorizationTest : public ::testing::Test {
protected:
    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log}}; }

    // Takes the code from the link's query and not from the userCode field, so approving with it
    // also shows that the link carries a working code.
    QString userCodeOf(const DeviceCodeResponse& code)
    {
        return QUrlQuery(QUrl(code.verificationURL)).queryItemValue(QStringLiteral("user_code"));
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
};

} // namespace

// Starts from a valid answer and changes one member per case, so a refusal can be put down to that
// member.
TEST(DeviceCodeResponseValidate, acceptsOnlySaneAnswersThatLeadBackToTheService)
{
    using Change = std::function<void(DeviceCodeResponse&)>;
    struct Case {
        const char* name;
        Change change;
        bool passes;
    };
    // Lengths are counted in UTF-8 bytes, not characters: 128 letters of two bytes make 256 and
    // pass, 129 make 258 and fail. The device code may have 256 bytes and the user code 64. The
    // link must keep the scheme and host of the service and carry no user info, while its port,
    // path and query are free.
    const std::vector<Case> cases = {
        {"as given", [](auto&) {}, true},
        {"expires_in 0", [](auto& c) { c.expiresIn = 0; }, false},
        {"expires_in 3601", [](auto& c) { c.expiresIn = 3601; }, false},
        {"interval 0", [](auto& c) { c.interval = 0; }, false},
        {"interval 61", [](auto& c) { c.interval = 61; }, false},
        {"device code 256 bytes", [](auto& c) { c.deviceCode = QString(255, u'x') + QChar(u'y'); }, true},
        {"device code 257 bytes", [](auto& c) { c.deviceCode = QString(257, u'x'); }, false},
        {"device code 256 bytes of two-byte letters", [](auto& c) { c.deviceCode = QString(128, QChar(0xE9)); }, true},
        {"device code 258 bytes of two-byte letters", [](auto& c) { c.deviceCode = QString(129, QChar(0xE9)); }, false},
        {"empty device code", [](auto& c) { c.deviceCode.clear(); }, false},
        {"user code 64 bytes", [](auto& c) { c.userCode = QString(64, u'A'); }, true},
        {"user code 65 bytes", [](auto& c) { c.userCode = QString(65, u'A'); }, false},
        {"empty user code", [](auto& c) { c.userCode.clear(); }, false},
        {"user code with _", [](auto& c) { c.userCode = QStringLiteral("ABCD_1234"); }, false},
        {"user code with a space", [](auto& c) { c.userCode = QStringLiteral("ABCD 1234"); }, false},
        {"user code beyond ASCII", [](auto& c) { c.userCode = QStringLiteral("ABCÉ-1234"); }, false},
        {"link on another host",
         [](auto& c) { c.verificationURL = QStringLiteral("https://evil.example.test/device"); }, false},
        {"http link under https", [](auto& c) { c.verificationURL = QStringLiteral("http://api.example.test/device"); },
         false},
        {"link with user info",
         [](auto& c) { c.verificationURL = QStringLiteral("https://me@api.example.test/device"); }, false},
        {"link with a password",
         [](auto& c) { c.verificationURL = QStringLiteral("https://me:pw@api.example.test/d"); }, false},
        {"link on another port and path",
         [](auto& c) { c.verificationURL = QStringLiteral("https://api.example.test:9443/other?x=1"); }, true},
        {"link that does not parse",
         [](auto& c) { c.verificationURL = QStringLiteral("https://api.example.test:99999999/"); }, false},
    };

    for (const Case& c : cases) {
        // A new copy per case, so that changes don't add up from one to the next.
        DeviceCodeResponse code = goodCode();
        c.change(code);

        const auto checked = code.validate(root);

        EXPECT_EQ(checked.has_value(), c.passes) << c.name;
        // The refusals share one error, so the caller learns that the answer is unusable but not
        // which member was at fault.
        if (!checked)
            EXPECT_EQ(checked.error(), NativeCloudError::invalidResponse()) << c.name;
    }
}

TEST(DeviceCodeResponseDecoding, needsEveryMemberOfItsKind)
{
    // Holds one member that the decoder doesn't need, verification_uri, to show that extras are
    // ignored, and writes a whole number as 600.0.
    const QByteArray whole = R"({"device_code":"d","expires_in":600.0,"interval":5,"user_code":"AB-CD",)"
                             R"("verification_uri_complete":"https://x/device","verification_uri":"https://x"})";

    EXPECT_EQ(
        DeviceCodeResponse::decoded(whole),
        (DeviceCodeResponse{QStringLiteral("d"), 600, 5, QStringLiteral("AB-CD"), QStringLiteral("https://x/device")}));
    // replace() edits in place, so each case works on its own copy. Leaving out the interval makes
    // the whole answer fail; no default is filled in.
    EXPECT_EQ(DeviceCodeResponse::decoded(QByteArray(whole).replace(R"("interval":5,)", "")), std::nullopt);
    // 600.0 counts as the integer 600, but 600.5 is refused and not rounded.
    EXPECT_EQ(DeviceCodeResponse::decoded(QByteArray(whole).replace("600.0", "600.5")), std::nullopt);
    // The search text includes both quotes, so it hits the value "d" and not the start of
    // "device_code".
    EXPECT_EQ(DeviceCodeResponse::decoded(QByteArray(whole).replace(R"("d")", "null")), std::nullopt);
    // In a token answer the members are optional, and null reads the same as missing. A member of
    // the wrong type, such as a number for error below, still fails the whole answer.
    EXPECT_EQ(DeviceTokenResponse::decoded(R"({"access_token":null,"error":"slow_down"})"),
              (DeviceTokenResponse{std::nullopt, QStringLiteral("slow_down"), std::nullopt}));
    EXPECT_EQ(DeviceTokenResponse::decoded(R"({"error":5})"), std::nullopt);
    EXPECT_EQ(DeviceTokenResponse::decoded("[]"), std::nullopt);
}

TEST_F(DeviceAuthorizationTest, signsInAgainstTheReferenceService)
{
    // A fixed clock makes the polling intervals depend on advanceClock alone and not on how fast
    // the test runs.
    service.setClock(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    const NativeCloudAPIClient c = client();
    service.clearLog();

    const auto code = deviceAuthorizationRun(c.startDeviceAuthorization());
    ASSERT_TRUE(code.has_value());
    // Polled before the approval on purpose, to get the pending answer first.
    const auto pending = deviceAuthorizationRun(c.pollDeviceAuthorization(code->deviceCode));
    ASSERT_EQ(service.approve(userCodeOf(*code), QStringLiteral("Ann"), QStringLiteral("ann@example.test")), 200);
    // Without this step the second poll would fall inside the interval and be told to slow down,
    // as the next test shows.
    service.advanceClock(code->interval);
    const auto granted = deviceAuthorizationRun(c.pollDeviceAuthorization(code->deviceCode));

    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->error, QStringLiteral("authorization_pending"));
    ASSERT_TRUE(granted.has_value());
    ASSERT_TRUE(granted->accessToken.has_value());
    EXPECT_FALSE(granted->accessToken->isEmpty());
    QList<ReferenceService::LoggedRequest> requests = service.requestLog();
    // Drops the requests of the approval pages, leaving three: one for the code and two polls.
    requests.removeIf([](const auto& request) { return !request.path.startsWith("/api/"); });
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(0).path, "/api/auth/device/code");
    EXPECT_EQ(requests.at(1).path, "/api/auth/device/token");
    for (const auto& request : requests) {
        // There is no token yet while signing in, so no Authorization header may be sent.
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    }
    // A pending answer is a normal part of polling and must not fill the support log.
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(DeviceAuthorizationTest, pollsPassOnTheServicesOAuthErrors)
{
    service.setClock(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    // A short lifetime, so that moving the clock by 2 is enough for a code to expire.
    service.setDeviceTiming(2, 1);
    const NativeCloudAPIClient c = client();
    const auto denied = deviceAuthorizationRun(c.startDeviceAuthorization());
    // A second code is needed because one that has been denied can't also show the pending, slow
    // down and expired answers.
    const auto expiring = deviceAuthorizationRun(c.startDeviceAuthorization());
    ASSERT_TRUE(denied && expiring);

    ASSERT_EQ(service.deny(userCodeOf(*denied)), 200);
    const auto deniedPoll = deviceAuthorizationRun(c.pollDeviceAuthorization(denied->deviceCode));
    const auto early = deviceAuthorizationRun(c.pollDeviceAuthorization(expiring->deviceCode));
    // The clock has not moved since the poll before, so this one comes within the interval and
    // gets slow_down.
    const auto tooSoon = deviceAuthorizationRun(c.pollDeviceAuthorization(expiring->deviceCode));
    service.advanceClock(2);
    const auto expired = deviceAuthorizationRun(c.pollDeviceAuthorization(expiring->deviceCode));

    EXPECT_EQ(deniedPoll->error, QStringLiteral("access_denied"));
    EXPECT_EQ(early->error, QStringLiteral("authorization_pending"));
    EXPECT_EQ(tooSoon->error, QStringLiteral("slow_down"));
    EXPECT_EQ(expired->error, QStringLiteral("expired_token"));
    EXPECT_TRUE(log.entries().isEmpty());
}

// While a poll waits, a broken gateway page must not end the sign-in, but a page with a success
// status must not pass for a token answer either.
TEST_F(DeviceAuthorizationTest, aPollReadsGatewayPagesAsPendingButNotAsSuccess)
{
    struct Case {
        const char* name;
        ReferenceService::Fault fault;
        std::optional<QString> error;           // the answer's error when it is returned
        std::optional<NativeCloudError> thrown; // else what is thrown
    };
    const QByteArray html = "<html><body>Bad gateway</body></html>";
    // A 400 with a JSON error is passed on as it is. HTML with a 502 becomes
    // authorization_pending, so the caller keeps polling, while the same HTML with a 200 is an
    // invalid response. A 401 is a failure even though its body has an error member.
    const std::vector<Case> cases = {
        {"400 slow_down", {.status = 400, .body = R"({"error":"slow_down"})"}, QStringLiteral("slow_down"), {}},
        {"502 HTML", {.status = 502, .body = html}, QStringLiteral("authorization_pending"), {}},
        {"200 HTML", {.status = 200, .body = html}, {}, NativeCloudError::invalidResponse()},
        {"401", {.status = 401, .body = R"({"error":"x"})"}, {}, NativeCloudError::unauthorized()},
    };
    const NativeCloudAPIClient c = client();

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ReferenceService::Fault fault = k.fault;
        fault.method = "POST";
        fault.path = "/api/auth/device/token";
        // The fault answers in place of the service, so the made-up device code below is never
        // looked up.
        service.addFault(fault);

        const auto answer = deviceAuthorizationRun(c.pollDeviceAuthorization(QStringLiteral("code")));

        // A case sets either error or thrown, and this choice decides which half of the result is
        // checked.
        if (k.error) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->error, k.error);
            // With no token set, a pending answer can't be mistaken for a finished sign-in.
            EXPECT_EQ(answer->accessToken, std::nullopt);
        } else {
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error().cloudError(), k.thrown);
        }
    }
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(DeviceAuthorizationTest, aCodeAnswerThatDoesNotDecodeIsALoggedInvalidResponse)
{
    // This answer lacks the interval, so it fails in decoding. It also carries a support code,
    // which has to reach both the error and the log.
    service.addFault({.method = "POST",
                      .path = "/api/auth/device/code",
                      .status = 200,
                      .body = R"({"device_code":"d","expires_in":600,"user_code":"AB","verification_uri_complete":"x",)"
                              R"("supportCode":"ABCDE-FGHJK"})"});
    // This one decodes but links to another host, so it fails in validation instead. The faults
    // are used in the order they were added, matching the two calls below.
    service.addFault({.method = "POST",
                      .path = "/api/auth/device/code",
                      .status = 200,
                      .body = R"({"device_code":"d","expires_in":600,"interval":5,"user_code":"AB",)"
                              R"("verification_uri_complete":"https://elsewhere.example.test/device"})"});
    const NativeCloudAPIClient c = client();

    const auto undecodable = deviceAuthorizationRun(c.startDeviceAuthorization());
    const auto elsewhere = deviceAuthorizationRun(c.startDeviceAuthorization());

    ASSERT_FALSE(undecodable.has_value());
    EXPECT_EQ(undecodable.error().cloudError(), NativeCloudError::invalidResponse());
    EXPECT_EQ(undecodable.error().supportCode(), QStringLiteral("ABCDE-FGHJK"));
    ASSERT_FALSE(elsewhere.has_value());
    EXPECT_EQ(elsewhere.error().cloudError(), NativeCloudError::invalidResponse());
    // Both calls give the same error, but there is one entry: the answer with the support code is
    // logged, the one refused for its link is not.
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().supportCode, QStringLiteral("ABCDE-FGHJK"));
}

TEST_F(DeviceAuthorizationTest, signOutRevokesTheTokenAndToleratesAnInvalidOne)
{
    const auto account = service.signIn(QStringLiteral("ann@example.test"));
    const NativeCloudAPIClient c = client();
    service.clearLog();

    const auto first = deviceAuthorizationRun(c.signOut(account.token));
    // The token is already revoked here. That still counts as success, since the session is gone
    // either way, so signing out can be repeated.
    const auto again = deviceAuthorizationRun(c.signOut(account.token));
    // Added after the first two calls, because a fault added earlier would have answered one of
    // those.
    service.addFault({.method = "POST", .path = "/api/auth/sign-out", .status = 500, .body = R"({"error":"x"})"});
    const auto failed = deviceAuthorizationRun(c.signOut(account.token));

    EXPECT_TRUE(first.has_value());
    EXPECT_TRUE(again.has_value());
    // Asks the service directly with the old token: the 401 proves that the session really ended
    // there and was not just forgotten by the client.
    EXPECT_EQ(service.sendJson("GET", "/api/account/me", {}, account.token).status, 401);
    ASSERT_FALSE(failed.has_value());
    // The caller gets a fixed message; the error text "x" from the body is not shown.
    EXPECT_EQ(failed.error().cloudError(),
              NativeCloudError::message(QStringLiteral("Quirewell could not revoke the server session.")));
    const auto requests = service.requestLog();
    ASSERT_GE(requests.size(), 1);
    // As the log was cleared after signing in, the first entry is the first sign-out. Its header
    // is logged as the scheme without the token.
    EXPECT_EQ(requests.first().header("Authorization"), QByteArray("Bearer"));
    EXPECT_EQ(requests.first().header("Content-Type"), QByteArray("application/json"));
    EXPECT_TRUE(log.entries().isEmpty());
}
