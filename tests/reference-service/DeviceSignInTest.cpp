/*
 * Exercises the OAuth device sign-in of a reference service, along with sign-out and what survives
 * a restart. A test requests a code, lets the browser side approve or deny its user code, and
 * polls with its device code to see the outcome. The fixture sets the service's clock to a chosen
 * instant and tests move it by hand, so polling intervals and expiry are checked without real
 * waiting. Polls change state: the service measures the interval from the previous one, so their
 * number and order matter. The two data tests at the end build their own services with other
 * options.
 */
#include "support/ReferenceService.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QString deviceGrant = QStringLiteral("urn:ietf:params:oauth:grant-type:device_code");

// The two codes serve opposite sides of one sign-in: the device polls with deviceCode, while
// approval or refusal names userCode.
struct DeviceCode {
    QString deviceCode;
    QString userCode;
    QUrl verificationUrl;
};

DeviceCode requestCode(ReferenceService& service)
{
    const QJsonObject answer = service
                                   .sendJson("POST", "/api/auth/device/code",
                                             {{QStringLiteral("client_id"), QStringLiteral("quirewell-desktop")},
                                              {QStringLiteral("scope"), QStringLiteral("desktop")}})
                                   .json();
    // Values fill the struct in declaration order. A field missing from the answer becomes an
    // empty string or an empty URL, not an error.
    return {answer.value(QStringLiteral("device_code")).toString(),
            answer.value(QStringLiteral("user_code")).toString(),
            QUrl(answer.value(QStringLiteral("verification_uri_complete")).toString())};
}

ReferenceService::Reply poll(ReferenceService& service, const DeviceCode& code)
{
    return service.sendJson("POST", "/api/auth/device/token",
                            {{QStringLiteral("client_id"), QStringLiteral("quirewell-desktop")},
                             {QStringLiteral("device_code"), code.deviceCode},
                             {QStringLiteral("grant_type"), deviceGrant}});
}

// Sends a real poll, so it counts towards the interval like any other; call it once per intended
// poll. A granted poll carries no error field and gives an empty string.
QString pollError(ReferenceService& service, const DeviceCode& code)
{
    return poll(service, code).json().value(QStringLiteral("error")).toString();
}

class DeviceSignIn : public ::testing::Test {
protected:
    // Starting from a fixed instant makes time in these tests depend on advanceClock() alone.
    void SetUp() override { service.setClock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)); }

    ReferenceService service;
};

TEST_F(DeviceSignIn, HandsOutOneTokenAfterApprovalAndKnowsWhoItBelongsTo)
{
    const DeviceCode code = requestCode(service);
    ASSERT_EQ(pollError(service, code), QStringLiteral("authorization_pending"));
    // Moves past the polling interval, so the next poll is not turned away as too early. The same
    // step is repeated before the third poll.
    service.advanceClock(5);

    // The accented letter and the plus sign are there on purpose: both are easily damaged by form
    // encoding, and the account read at the end must return them unchanged.
    ASSERT_EQ(service.approve(code.userCode, QStringLiteral("Zoë Writer"), QStringLiteral("zoe+1@example.com")), 200);
    const ReferenceService::Reply granted = poll(service, code);
    service.advanceClock(5);
    const ReferenceService::Reply again = poll(service, code);

    EXPECT_EQ(granted.status, 200);
    EXPECT_EQ(granted.header("Cache-Control"), "no-store");
    const QString token = granted.json().value(QStringLiteral("access_token")).toString();
    ASSERT_FALSE(token.isEmpty());
    // A device code is good for one token. Polling again after the grant gives invalid_grant, not
    // a second token.
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
    const QJsonObject me = service.sendJson("GET", "/api/account/me", {}, token).json();
    EXPECT_FALSE(me.value(QStringLiteral("userId")).toString().isEmpty());
    EXPECT_EQ(me.value(QStringLiteral("email")).toString().toStdString(), "zoe+1@example.com");
    EXPECT_EQ(me.value(QStringLiteral("name")).toString().toStdString(), "Zoë Writer");
}

TEST_F(DeviceSignIn, AsksForSlowerPollingAndWidensTheIntervalEachTime)
{
    // Codes live 600 s and may be polled every 3 s. The waits below add up to 47 s, so expiry
    // cannot interfere with the expected answers.
    service.setDeviceTiming(600, 3);
    const DeviceCode code = requestCode(service);

    // Each slow_down adds 5 s to the interval, measured from the poll before.
    const std::vector<std::pair<double, QString>> polls{
        {0, QStringLiteral("authorization_pending")},
        {1, QStringLiteral("slow_down")}, // inside 3 s
        {3, QStringLiteral("slow_down")}, // inside 8 s
        {13, QStringLiteral("authorization_pending")},
        {12, QStringLiteral("slow_down")}, // inside 13 s
        {18, QStringLiteral("authorization_pending")},
    };
    for (const auto& [wait, expected] : polls) {
        service.advanceClock(wait);
        EXPECT_EQ(pollError(service, code), expected) << "after waiting " << wait << " s";
    }
}

TEST_F(DeviceSignIn, EndsWithTheBrowsersRefusalOrTheCodesExpiry)
{
    // With a lifetime of 2 s, the advance below lands exactly on the expiry, which must already
    // count as expired.
    service.setDeviceTiming(2, 3);
    const DeviceCode denied = requestCode(service);
    const DeviceCode expired = requestCode(service);

    // The refusal has to come before the clock moves, while the code can still be decided.
    ASSERT_EQ(service.deny(denied.userCode), 200);
    service.advanceClock(2);

    // Both codes have outlived their 2 s by now, yet the denied one still reports the refusal.
    // Each code is polled once only, so the 3 s interval plays no part.
    EXPECT_EQ(pollError(service, denied), QStringLiteral("access_denied"));
    EXPECT_EQ(pollError(service, expired), QStringLiteral("expired_token"));
    // Neither an expired nor a refused code can be approved afterwards; both are answered like a
    // code that does not exist.
    EXPECT_EQ(service.approve(expired.userCode, QStringLiteral("Late"), QStringLiteral("late@example.com")), 404);
    EXPECT_EQ(service.approve(denied.userCode, QStringLiteral("Late"), QStringLiteral("late@example.com")), 404);
}

TEST_F(DeviceSignIn, VerificationLinkNamesTheServiceAsTheClientReachedIt)
{
    const DeviceCode code = requestCode(service);
    // Goes to the same service but names localhost in the Host header. The link in the answer must
    // follow that header, while the first code's link keeps 127.0.0.1.
    const ReferenceService::Reply viaLocalhost = service.send(
        "POST", "/api/auth/device/code", R"({"client_id":"quirewell-desktop","scope":"desktop"})",
        {{"Content-Type", "application/json"}, {"Host", "localhost:" + QByteArray::number(service.port())}});

    EXPECT_EQ(code.verificationUrl.scheme(), QStringLiteral("http"));
    EXPECT_EQ(code.verificationUrl.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(code.verificationUrl.port(), service.port());
    EXPECT_EQ(code.verificationUrl.path(), QStringLiteral("/device"));
    // The complete link already carries the user code, so the browser page can be opened without
    // typing it.
    EXPECT_EQ(QUrlQuery(code.verificationUrl).queryItemValue(QStringLiteral("user_code")), code.userCode);
    EXPECT_TRUE(code.userCode.contains(QRegularExpression(QStringLiteral("^[A-Z]{4}-[A-Z]{4}$"))));
    EXPECT_EQ(QUrl(viaLocalhost.json().value(QStringLiteral("verification_uri_complete")).toString()).host(),
              QStringLiteral("localhost"));
}

TEST_F(DeviceSignIn, VerificationPageEscapesWhatItEchoesAndTakesOnlyItsOwnForm)
{
    const DeviceCode code = requestCode(service);

    // The query decodes to <b>"x, which matches no code. The 404 page must not contain the tag in
    // raw form.
    const ReferenceService::Reply unknown = service.send("GET", "/device?user_code=%3Cb%3E%22x");
    const ReferenceService::Reply page =
        service.send("GET", "/device?user_code=" + QUrl::toPercentEncoding(code.userCode));
    // The user code is real and the action is approve; the made-up form_token is what has to get
    // this post refused.
    const ReferenceService::Reply forged = service.send(
        "POST", "/device",
        "user_code=" + code.userCode.toLatin1() + "&form_token=guess&name=Eve&email=eve%40example.com&action=approve",
        {{"Content-Type", "application/x-www-form-urlencoded"}});

    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(unknown.body.contains("<b>"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
    for (const char* part : {"name=\"name\"", "name=\"email\"", ">Approve<", ">Deny<"})
        EXPECT_TRUE(page.body.contains(part)) << part;
    EXPECT_EQ(forged.status, 404);
    // The 404 alone would not show that nothing happened. This is the code's first poll, so it
    // cannot be slow_down, and the pending answer shows the forged approval had no effect.
    EXPECT_EQ(pollError(service, code), QStringLiteral("authorization_pending"));
}

TEST_F(DeviceSignIn, SignOutRevokesTheTokenOnly)
{
    // Signing in twice with one address gives one user id but two tokens, which lets the test end
    // one session and watch the other.
    const ReferenceService::Account first = service.signIn(QStringLiteral("ada@example.com"));
    const ReferenceService::Account second = service.signIn(QStringLiteral("ada@example.com"));

    const int signOut = service.sendJson("POST", "/api/auth/sign-out", {}, first.token).status;

    EXPECT_EQ(signOut, 204);
    EXPECT_EQ(first.userId, second.userId);
    EXPECT_EQ(service.sendJson("GET", "/api/account/me", {}, first.token).status, 401);
    // A revoked token cannot even sign out again: it gets the same 401 as a token the service
    // never issued.
    EXPECT_EQ(service.sendJson("POST", "/api/auth/sign-out", {}, first.token).status, 401);
    EXPECT_EQ(service.sendJson("GET", "/api/account/me", {}, QStringLiteral("unknown")).status, 401);
    EXPECT_EQ(service.sendJson("GET", "/api/account/me", {}, second.token).status, 200);
}

TEST(ReferenceServiceData, KeepsAccountsInTheDataFileAcrossARestart)
{
    QTemporaryDir dir;
    // The first option is the data file's path, here inside a temporary directory that is removed
    // when the test ends. The directory is declared first, so it outlives the service that uses
    // it.
    ReferenceService service({dir.filePath(QStringLiteral("service.sqlite")), true});
    const ReferenceService::Account account = service.signIn(QStringLiteral("ada@example.com"));

    service.restart();

    ASSERT_TRUE(service.isRunning());
    // The token from before the restart is used again without a new sign-in, so both the account
    // and its session must have been read back from the file.
    const QJsonObject me = service.sendJson("GET", "/api/account/me", {}, account.token).json();
    EXPECT_EQ(me.value(QStringLiteral("userId")).toString(), account.userId);
}

TEST(ReferenceServiceData, KeepsNothingWithoutADataFileAndHasNoControlUnlessAsked)
{
    ReferenceService service;
    const ReferenceService::Account account = service.signIn(QStringLiteral("ada@example.com"));
    // An empty path with the second option off: this service must answer 404 on the control paths.
    ReferenceService plain({{}, false});

    service.restart();

    // Without a data file the restart forgets the account, so the old token is refused with 401.
    EXPECT_EQ(service.sendJson("GET", "/api/account/me", {}, account.token).status, 401);
    EXPECT_EQ(plain.send("GET", "/__control/log").status, 404);
    EXPECT_EQ(plain.send("POST", "/__control/faults", R"({"status":500})").status, 404);
}

} // namespace
