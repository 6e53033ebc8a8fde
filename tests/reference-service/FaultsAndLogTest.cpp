/*
 * Exercises the faults a test can script into a ReferenceService, and the log it keeps of
 * requests. A fault is matched by method and path, is used up after its count, and may replace the
 * answer, alter it, hold it or drop the connection. Most tests read the account through one helper
 * and compare it with the answer taken before any fault was added. A status fault stops the
 * request from reaching the service, whereas an altering fault lets it run and changes what comes
 * back.
 */
#include "support/ReferenceService.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Fault = ReferenceService::Fault;

// The order of the members matters: the account needs the service, and realBody needs both. It is
// fetched during construction, before a test can add a fault, so it holds the unaltered answer.
class Faults : public ::testing::Test {
protected:
    ReferenceService::Reply me() { return service.sendJson("GET", "/api/account/me", {}, account.token); }

    ReferenceService service;
    ReferenceService::Account account = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    QByteArray realBody = me().body;
};

TEST_F(Faults, ScriptedStatusAnswersInsteadOfTheService)
{
    service.addFault({.method = "POST",
                      .path = "/api/auth/sign-out",
                      .status = 429,
                      .headers = {{"Retry-After", "120"}, {"X-Request-Id", "QW-TEST"}},
                      .body = QByteArray(R"({"code":"share_stale","error":"Later."})")});

    const ReferenceService::Reply refused = service.sendJson("POST", "/api/auth/sign-out", {}, account.token);

    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.header("Retry-After"), "120");
    EXPECT_EQ(refused.header("X-Request-Id"), "QW-TEST");
    EXPECT_EQ(refused.header("Content-Type"), "application/json");
    EXPECT_EQ(refused.json().value(QStringLiteral("code")).toString(), QStringLiteral("share_stale"));
    // The token still works, which it would not after a real sign-out.
    EXPECT_EQ(me().status, 200) << "the sign-out never reached the service";
}

TEST_F(Faults, AlteredAnswersKeepTheServicesWork)
{
    struct Case {
        const char* name;
        Fault fault;
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
    };
    // Each fault sets one effect and the rest stay at their defaults, so any other change in the
    // answer belongs to that effect. The cut body, for example, is the first 10 bytes of the real
    // one under an unchanged 200.
    const std::vector<Case> cases{
        {"headers", {.headers = {{"X-Request-Id", "QW-1"}}}, QNetworkReply::NoError, 200, realBody},
        {"body", {.body = QByteArray("<html>")}, QNetworkReply::NoError, 200, "<html>"},
        {"cut body", {.cutBodyAt = 10}, QNetworkReply::NoError, 200, realBody.left(10)},
        {"delay", {.delayMs = 20}, QNetworkReply::NoError, 200, realBody},
    };
    for (const Case& c : cases) {
        // Copied because the cases are const. The method and the path are added here, and the *
        // shows that one pattern can cover /api/account/me.
        Fault fault = c.fault;
        fault.method = "GET";
        fault.path = "/api/account/*";
        service.addFault(fault);

        const ReferenceService::Reply reply = me();

        EXPECT_EQ(reply.error, c.error) << c.name;
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body, c.body) << c.name;
    }
    EXPECT_EQ(me().header("X-Request-Id"), "") << "each fault was used up";
}

TEST_F(Faults, DroppedConnectionsReachTheClientAsTransportFailures)
{
    // Qt sends a request again once when a kept-alive connection closes before any answer: two of each.
    const std::vector<Fault> cases{
        {.path = "/api/account/me", .count = 2, .closeSocket = true},
        {.path = "/api/account/me", .count = 2, .dropAfter = 5},
    };
    for (const Fault& fault : cases) {
        service.addFault(fault);

        const ReferenceService::Reply reply = me();

        EXPECT_NE(reply.error, QNetworkReply::NoError);
        // If the request was not sent a second time, one use of the fault is left over. Clearing
        // it keeps the check below, and the next case, from running into it.
        service.clearFaults();
        EXPECT_EQ(me().status, 200);
    }
}

TEST_F(Faults, AHeldStatusIsTheAnswerOnceReleasedAndNeverRunsTheRequest)
{
    service.addFault({.method = "POST",
                      .path = "/api/auth/sign-out",
                      .status = 503,
                      .body = QByteArray(R"({"code":"later"})"),
                      .hold = true});
    // The fixture's helper returns a finished reply, so it cannot be used for a request that stays
    // open. This one is posted directly and left pending while the test goes on.
    QNetworkAccessManager network;
    QNetworkRequest request(service.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/sign-out"))));
    request.setRawHeader("Authorization", "Bearer " + account.token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Declared after the manager, so the reply is destroyed first; the manager is its parent and
    // would otherwise delete it a second time.
    const std::unique_ptr<QNetworkReply> signingOut(network.post(request, QByteArray("{}")));

    // Has to come before the release: until the request has arrived and is held, there is nothing
    // to let go.
    ASSERT_EQ(service.waitForHeld(1), QStringList{QStringLiteral("POST /api/auth/sign-out")});
    EXPECT_FALSE(signingOut->isFinished());
    EXPECT_EQ(service.release(), 1);
    // Runs the event loop while waiting, without which the reply could not finish. The 30 seconds
    // are a limit for slow machines, not an expected time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signingOut->isFinished(); }, 30'000));

    EXPECT_EQ(signingOut->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    EXPECT_EQ(signingOut->readAll(), R"({"code":"later"})");
    EXPECT_EQ(me().status, 200) << "the sign-out never reached the service";
}

TEST_F(Faults, MatchMethodAndPathAndLastForTheirCount)
{
    // Two near misses and one match. The first has the wrong method, and the second a path that is
    // just a prefix of the one requested, so neither 500 nor 501 may show up.
    service.addFault({.method = "POST", .path = "/api/account/me", .status = 500});
    service.addFault({.path = "/api/account/m", .status = 501});
    service.addFault({.method = "GET", .path = "/api/account/me", .count = 2, .status = 503});

    // A braced list is evaluated from left to right, so these are the first, second and third
    // requests in that order. The fault's count of 2 covers the first two.
    const std::vector<int> statuses{me().status, me().status, me().status};

    EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));
}

TEST(RequestLog, ShowsPathsAsSentAndNoCredentials)
{
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(QStringLiteral("ada@example.com"));
    // Drops the sign-in from the log, so that the single entry expected below is the request under
    // test.
    service.clearLog();

    service.send("GET", "/api/shared-documents/a%2Fb%20c/changes?after=0", {},
                 {{"Authorization", "Bearer " + account.token.toUtf8()},
                  {"Cookie", "session=secret"},
                  {"Cache-Control", "no-store"}});
    // A control call made on purpose after the request; the size check below would read 2 if it
    // were logged.
    service.now();
    const QList<ReferenceService::LoggedRequest> log = service.requestLog();

    ASSERT_EQ(log.size(), 1) << "control calls are not logged";
    const ReferenceService::LoggedRequest& request = log.first();
    EXPECT_EQ(request.method, "GET");
    // The escapes stay as they were sent: decoded, %2F would look like one more path segment. The
    // query is kept apart, without its question mark.
    EXPECT_EQ(request.path, "/api/shared-documents/a%2Fb%20c/changes");
    EXPECT_EQ(request.query, "after=0");
    EXPECT_EQ(request.header("cache-control"), "no-store");
    // The scheme remains, so a test can see that a credential was sent, but the token is cut off.
    // The Cookie header is left out altogether.
    EXPECT_EQ(request.header("Authorization"), "Bearer");
    EXPECT_FALSE(request.header("Cookie").has_value());
    // Goes through all the headers, in case the token was kept somewhere the checks above do not
    // look.
    for (const auto& [name, value] : request.headers)
        EXPECT_FALSE(value.contains(account.token.toUtf8())) << name.constData();
}

} // namespace

namespace {

TEST_F(Faults, ADamagedMemberReadsAlteredOnceAndAPlainFaultOnlyCounts)
{
    // Names no effect at all. It still takes its turn, so the damage added after it falls on the
    // second request and not the first.
    service.addFault({.method = "GET", .path = "/api/account/me"});
    service.addFault({.method = "GET", .path = "/api/account/me", .damageMember = "name"});

    const QString name = QStringLiteral("name");
    EXPECT_EQ(me().body, realBody) << "the plain fault lets the answer through";
    // The second request: "Ada" reads "Bda", so one character differs and the body is still valid
    // JSON. The other members are untouched, and the third request reads "Ada" again.
    const QJsonObject damaged = me().json();
    EXPECT_EQ(damaged.value(name).toString(), QStringLiteral("Bda"));
    EXPECT_EQ(damaged.value(QStringLiteral("email")).toString(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(me().json().value(name).toString(), QStringLiteral("Ada")) << "what the service holds is unchanged";
}

} // namespace
