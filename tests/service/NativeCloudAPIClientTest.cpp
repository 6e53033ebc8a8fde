/*
 * Tests the HTTP client against a reference service that is told how to answer. A request is built
 * from a path and a method, sent by checkedResponse(), and comes back either as the response or as
 * a typed failure: an API failure for a refused status, a URL error when the connection itself
 * fails. decodedResponse() adds the reading of the body. The support log and the notifications are
 * given to the client from outside, and several tests check what they receive, also when they are
 * gone before the answer comes.
 */
#include "errors/NativeAPIFailure.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudNotifications.h"
#include "reporting/support/NativeSupportLog.h"

#include "platform/QtPrinters.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString validCode = QStringLiteral("ABCDE-FGHJK");

// Any JSON object reads as this.
struct AnyObject {
    static std::optional<AnyObject> decoded(QByteArrayView body)
    {
        // An empty body matches neither brace, so it decodes to nothing.
        return body.startsWith('{') && body.endsWith('}') ? std::optional(AnyObject{}) : std::nullopt;
    }
};

class NativeCloudAPIClientTest : public ::testing::Test {
protected:
    NativeCloudAPIClient client() { return {service.baseUrl(), &network, {&log, &notifications}}; }

    template<typename T> static T run(QCoro::Task<T>&& task) { return waitForTask(std::move(task)); }

    // One fault for GET "/api/test", then the checked answer to it.
    NativeCloudResult<NativeHTTPResponse> checked(ReferenceService::Fault fault, QSet<int> allowing = {})
    {
        // Method and path are filled in here so that a case names just the answer.
        fault.method = "GET";
        fault.path = "/api/test";
        service.addFault(fault);
        const NativeCloudAPIClient c = client();
        return run(c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET"), allowing));
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    NativeCloudNotifications notifications;
};

} // namespace

TEST(NativeCloudAPIClientRequest, buildsTheCommonHeadersAndResolvesAbsolutePaths)
{
    // No session is needed, as these requests are built and not sent.
    const NativeCloudAPIClient client(QUrl(QStringLiteral("https://api.example.test:8443/base/path/")), nullptr, {});

    const NativeURLRequest get = client.request(QStringLiteral("/api/documents"), "GET");
    // The method is compared with its case, so get is not taken for GET and gets the Content-Type
    // of a request with a body.
    const NativeURLRequest lower = client.request(QStringLiteral("/api/documents"), "get");
    // The open bracket makes this an invalid URL; the request then falls back to the base URL
    // instead of carrying an empty address.
    const NativeURLRequest broken = client.request(QStringLiteral("http://[::1"), "GET");

    // A path that starts with a slash replaces the base URL's whole path: /base/path/ is gone,
    // host and port stay.
    EXPECT_EQ(get.url, QUrl(QStringLiteral("https://api.example.test:8443/api/documents")));
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.timeoutMs, 20'000);
    EXPECT_EQ(get.value("accept"), QByteArray("application/json"));
    EXPECT_EQ(get.value("X-Quirewell-API-Version"), QByteArray("4"));
    EXPECT_EQ(get.value("Content-Type"), std::nullopt);
    EXPECT_EQ(get.value("Authorization"), std::nullopt);
    EXPECT_EQ(lower.value("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(broken.url, client.baseURL);
    for (const QByteArray method : {"POST", "PUT", "PATCH", "DELETE"})
        EXPECT_EQ(client.request(QStringLiteral("/x"), method).value("Content-Type"), QByteArray("application/json"))
            << method.constData();
}

TEST_F(NativeCloudAPIClientTest, mapsFailedStatusesToTypedFailuresAndLogsThem)
{
    struct Case {
        const char* name;
        ReferenceService::Fault fault;
        NativeCloudError::Kind kind;
        QString description;
        std::optional<QString> supportCode;
    };
    const QByteArray html = "<html><body>Bad gateway</body></html>";
    // The status picks the kind, and for 403 the code in the body refines it. The text is the
    // body's error when that is a string, otherwise the HTTP line: error 5 and the HTML page both
    // fall back to it. The support code can come from the X-Request-Id header or from the body.
    const std::vector<Case> cases = {
        {"403 off without text",
         {.status = 403, .body = R"({"code":"listen_and_analysis_off"})"},
         NativeCloudError::Kind::listenAndAnalysisOff,
         QStringLiteral("Quirewell Cloud returned HTTP 403."),
         {}},
        {"403 off for shared",
         {.status = 403, .body = R"({"code":"listen_and_analysis_off_shared","error":"Shared is off."})"},
         NativeCloudError::Kind::listenAndAnalysisOffShared,
         QStringLiteral("Shared is off."),
         {}},
        {"403 other code",
         {.status = 403, .body = R"({"code":"nope","error":"No."})"},
         NativeCloudError::Kind::message,
         QStringLiteral("No."),
         {}},
        {"409",
         {.status = 409, .body = R"({"error":"Changed elsewhere."})"},
         NativeCloudError::Kind::conflict,
         QStringLiteral("Changed elsewhere."),
         {}},
        {"404 with request id",
         {.status = 404, .headers = {{"X-Request-Id", validCode.toLatin1()}}, .body = R"({"error":"Gone."})"},
         NativeCloudError::Kind::notFound,
         QStringLiteral("Gone."),
         validCode},
        {"500 HTML",
         {.status = 500, .body = html},
         NativeCloudError::Kind::message,
         QStringLiteral("Quirewell Cloud returned HTTP 500."),
         {}},
        {"error of the wrong kind",
         {.status = 400, .body = R"({"error":5,"supportCode":"ABCDE-FGHJK"})"},
         NativeCloudError::Kind::message,
         QStringLiteral("Quirewell Cloud returned HTTP 400."),
         validCode},
    };
    // Watches all the rows at once: of the two off codes just listen_and_analysis_off may raise
    // the notice, so the shared one must leave the count at 1.
    QSignalSpy turnedOff(&notifications, &NativeCloudNotifications::listenAndAnalysisTurnedOff);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int logged = log.entries().size();

        const auto answer = checked(c.fault);

        ASSERT_FALSE(answer.has_value());
        const NativeAPIFailure* failure = answer.error().as<NativeAPIFailure>();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->error.kind(), c.kind);
        EXPECT_EQ(failure->errorDescription(), c.description);
        EXPECT_EQ(failure->status, c.fault.status);
        EXPECT_EQ(failure->supportCode, c.supportCode);
        ASSERT_EQ(log.entries().size(), logged + 1);
        EXPECT_EQ(log.entries().last().status, c.fault.status);
        EXPECT_EQ(log.entries().last().supportCode, c.supportCode);
        EXPECT_EQ(log.entries().last().errorName, QStringLiteral("NativeCloudError"));
    }
    EXPECT_EQ(turnedOff.count(), 1);
}

// The notice goes to the notifications the client was made with, and only while they last: those of an
// application taken down while the request was at the service are gone by the answer.
TEST_F(NativeCloudAPIClientTest, theTurnedOffNoticeGoesToTheClientsOwnNotificationsWhileTheyLast)
{
    // The fixture's notifications are watched as well, to show that the notice does not reach a
    // second object of the same kind.
    QSignalSpy fixtures(&notifications, &NativeCloudNotifications::listenAndAnalysisTurnedOff);
    auto own = std::make_unique<NativeCloudNotifications>();
    QSignalSpy turnedOff(own.get(), &NativeCloudNotifications::listenAndAnalysisTurnedOff);
    const NativeCloudAPIClient c(service.baseUrl(), &network, {&log, own.get()});
    const ReferenceService::Fault off{
        .method = "GET", .path = "/api/test", .status = 403, .body = R"({"code":"listen_and_analysis_off"})"};
    service.addFault(off);

    const auto answered = run(c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET")));

    ASSERT_FALSE(answered);
    EXPECT_EQ(turnedOff.count(), 1);
    EXPECT_EQ(fixtures.count(), 0);

    ReferenceService::Fault held = off;
    held.hold = true;
    service.addFault(held);
    // A QCoro task starts running when it is called, so the request is on its way before anything
    // waits for it; waitForHeld() then makes sure it has reached the service.
    auto sending = c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET"));
    ASSERT_EQ(service.waitForHeld().size(), 1);
    // Gone while the answer is still held: the client has to check for them when it is about to
    // raise the notice, not when it sends.
    own.reset();
    service.release();

    const auto late = run(std::move(sending));

    ASSERT_FALSE(late);
    // The caller still gets the typed failure; just the notice has nowhere to go.
    ASSERT_TRUE(late.error().cloudError());
    EXPECT_EQ(late.error().cloudError()->kind(), NativeCloudError::Kind::listenAndAnalysisOff);
    EXPECT_EQ(fixtures.count(), 0);
}

TEST_F(NativeCloudAPIClientTest, unauthorizedAndUpdateRequiredComeBeforeTheAllowedStatuses)
{
    // Allowing 401 or 426 has no effect, while an allowed 412 comes back as an ordinary response.
    const auto unauthorized = checked({.status = 401, .body = R"({"error":"x"})"}, {401});
    const auto allowed = checked({.status = 412, .body = "{}"}, {412});
    // Checked before the third request, so the single entry found later is known to be that of the
    // 426; the 401 and the allowed 412 leave none.
    ASSERT_TRUE(log.entries().isEmpty());
    const auto update = checked({.status = 426, .headers = {{"X-Request-Id", validCode.toLatin1()}}}, {426});

    ASSERT_FALSE(unauthorized.has_value());
    EXPECT_EQ(unauthorized.error().cloudError(), NativeCloudError::unauthorized());
    ASSERT_TRUE(allowed.has_value());
    EXPECT_EQ(allowed->status, 412);
    ASSERT_FALSE(update.has_value());
    EXPECT_EQ(update.error().cloudError(), NativeCloudError::updateRequired());
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().status, 426);
    EXPECT_EQ(log.entries().first().supportCode, validCode);
}

TEST_F(NativeCloudAPIClientTest, anEmptySuccessPassesTheCheckButNotTheDecoding)
{
    const auto empty = checked({.status = 204});
    // A second fault for a second request, since checked() has used up the first.
    service.addFault({.method = "GET", .path = "/api/test", .status = 204});
    const NativeCloudAPIClient c = client();

    const auto decoded = run(c.decodedResponse<AnyObject>(c.request(QStringLiteral("/api/test"), "GET")));

    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->status, 204);
    EXPECT_TRUE(empty->body.isEmpty());
    ASSERT_FALSE(decoded.has_value());
    ASSERT_NE(decoded.error().as<NativeAPIFailure>(), nullptr);
    EXPECT_EQ(decoded.error().cloudError(), NativeCloudError::invalidResponse());
    // The status is kept although it is a success, so the failure still tells which answer could
    // not be read.
    EXPECT_EQ(decoded.error().httpStatus(), 204);
    // One entry for two answers with 204: the check logged nothing, the decoding did.
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().status, 204);
}

TEST_F(NativeCloudAPIClientTest, transportFailuresPassThroughAndAreLoggedWithoutCodeOrStatus)
{
    // Closed twice, so that a repeated try fails as well.
    const auto closed = checked({.count = 2, .closeSocket = true});
    const auto cut = checked({.dropAfter = 1});

    for (const auto* answer : {&closed, &cut}) {
        ASSERT_FALSE(answer->has_value());
        ASSERT_NE(answer->error().as<NativeURLError>(), nullptr);
        EXPECT_FALSE(answer->error().isCancellation());
    }
    ASSERT_EQ(log.entries().size(), 2);
    EXPECT_EQ(log.entries().first().errorName, QStringLiteral("URLError"));
    EXPECT_EQ(log.entries().first().status, std::nullopt);
    EXPECT_EQ(log.entries().first().supportCode, std::nullopt);
}

TEST_F(NativeCloudAPIClientTest, requestsCarryTheCommonHeadersAndNoCookies)
{
    // The first answer sets a cookie for the whole site; the jar must still be empty after both
    // requests.
    service.addFault({.method = "GET",
                      .path = "/api/test",
                      .status = 200,
                      .headers = {{"Set-Cookie", "session=abc; Path=/"}},
                      .body = "{}"});
    service.addFault({.method = "GET", .path = "/api/test", .status = 200, .body = "{}"});
    const NativeCloudAPIClient c = client();
    service.clearLog();

    run(c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET")));
    run(c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET")));

    const auto requests = service.requestLog();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).header("X-Quirewell-API-Version"), QByteArray("4"));
    EXPECT_EQ(requests.at(1).header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(requests.at(1).header("Content-Type"), std::nullopt);
    EXPECT_TRUE(network.cookieJar()->cookiesForUrl(service.baseUrl()).isEmpty());
}

TEST(NativeCloudAPIClientBaseURL, takesTheFirstUsableSourceAndHttpOnlyOnLoopback)
{
    const QUrl production = NativeCloudAPIClient::productionBaseURL();
    const QString info = QStringLiteral("https://info.example.test");
    struct Case {
        const char* name;
        std::optional<QString> environment;
        std::optional<QString> information;
        QUrl expected;
    };
    // Sources are tried in order: environment, information, production address. One that is empty,
    // invalid, without a host or of an unfit scheme is passed over, so a bad environment value
    // still lets info win. Plain http counts for the loopback names alone; the LAN address with no
    // information ends at production.
    const std::vector<Case> cases = {
        {"environment first", QStringLiteral("https://env.example.test"), info,
         QUrl(QStringLiteral("https://env.example.test"))},
        {"empty environment", QString(), info, QUrl(info)},
        {"nothing set", std::nullopt, std::nullopt, production},
        {"environment not a URL", QStringLiteral("http://[::1"), info, QUrl(info)},
        {"http on 127.0.0.1", QStringLiteral("http://127.0.0.1:8080"), info,
         QUrl(QStringLiteral("http://127.0.0.1:8080"))},
        {"http on localhost", QStringLiteral("http://localhost:8080"), info,
         QUrl(QStringLiteral("http://localhost:8080"))},
        {"http on ::1", QStringLiteral("http://[::1]:8080"), info, QUrl(QStringLiteral("http://[::1]:8080"))},
        {"http elsewhere falls through", QStringLiteral("http://env.example.test"), info, QUrl(info)},
        {"http on a LAN address falls through", QStringLiteral("http://192.168.1.5"), std::nullopt, production},
        {"http information falls through", std::nullopt, QStringLiteral("http://info.example.test"), production},
        {"another scheme falls through", QStringLiteral("ftp://env.example.test"), info, QUrl(info)},
        {"no host falls through", QStringLiteral("https:///api"), info, QUrl(info)},
    };

    for (const Case& c : cases)
        EXPECT_EQ(NativeCloudAPIClient::baseURLFrom(c.environment, c.information), c.expected) << c.name;
    EXPECT_EQ(production.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(production.path().isEmpty());
}

TEST(NativeCloudAPIClientBaseURL, readsTheEnvironmentAtEachConstruction)
{
    // qgetenv() gives an empty value both for unset and for set but empty, so being set is
    // recorded apart and the end can restore either.
    const QByteArray saved = qgetenv("QUIREWELL_API_URL");
    const bool wasSet = qEnvironmentVariableIsSet("QUIREWELL_API_URL");

    qputenv("QUIREWELL_API_URL", "http://127.0.0.1:4567/some/path");
    NativeSupportLog log(nullptr);
    const NativeCloudAPIClient client({&log});
    // Changed after construction: the first client must keep its address, and a client made from
    // now on must take the new one.
    qputenv("QUIREWELL_API_URL", "https://later.example.test");

    EXPECT_EQ(client.baseURL, QUrl(QStringLiteral("http://127.0.0.1:4567/some/path")));
    EXPECT_EQ(client.request(QStringLiteral("/api/documents"), "GET").url,
              QUrl(QStringLiteral("http://127.0.0.1:4567/api/documents")));
    EXPECT_EQ(NativeCloudAPIClient({&log}).baseURL, QUrl(QStringLiteral("https://later.example.test")));
    EXPECT_NE(client.session, nullptr);
    EXPECT_EQ(client.supportLog.lock().get(), &log);
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // last value.
    if (wasSet)
        qputenv("QUIREWELL_API_URL", saved);
    else
        qunsetenv("QUIREWELL_API_URL");
}

TEST_F(NativeCloudAPIClientTest, aTimeOutIsALoggedTransportFailureNotACancellation)
{
    // Held unanswered, so only the client's own timer can end the request.
    service.addFault({.method = "GET", .path = "/api/slow", .status = 200, .body = "{}", .hold = true});
    const NativeCloudAPIClient c = client();
    NativeURLRequest request = c.request(QStringLiteral("/api/slow"), "GET");
    // Shortens the usual 20 s so the test ends quickly.
    request.timeoutMs = 200;

    const auto answer = run(c.checkedResponse(request));

    ASSERT_FALSE(answer.has_value());
    ASSERT_NE(answer.error().as<NativeURLError>(), nullptr);
    // The time-out must come through as TimeoutError: a request aborted by a timer could also end
    // as OperationCanceledError, which counts as a cancellation and would not be treated as a
    // failure.
    EXPECT_EQ(answer.error().as<NativeURLError>()->code, QNetworkReply::TimeoutError);
    EXPECT_FALSE(answer.error().isCancellation());
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().first().status, std::nullopt);
}

TEST_F(NativeCloudAPIClientTest, aRedirectToAnotherOriginIsNotFollowedWithTheToken)
{
    // A second service on its own port, which makes it another origin.
    ReferenceService elsewhere;
    const QByteArray target = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("/api/account/me"))).toEncoded();
    service.addFault({.method = "GET", .path = "/api/account/me", .status = 302, .headers = {{"Location", target}}});
    const NativeCloudAPIClient c = client();
    NativeURLRequest request = c.request(QStringLiteral("/api/account/me"), "GET");
    request.setValue("Authorization", "Bearer secret-token");
    elsewhere.clearLog();

    const auto answer = run(c.checkedResponse(request));

    ASSERT_FALSE(answer.has_value());
    ASSERT_NE(answer.error().as<NativeURLError>(), nullptr);
    // The error Qt reports when a redirect breaks the policy set for the request; here it ends the
    // call before the token can leave for the other service.
    EXPECT_EQ(answer.error().as<NativeURLError>()->code, QNetworkReply::InsecureRedirectError);
    EXPECT_TRUE(elsewhere.requestLog().isEmpty());
}

// A call still at the service when the support log it was made with goes (the application's assembly went
// while the request was out): the failure that answers it is recorded nowhere, not into whatever the log's
// memory holds by then (here a newer log, as the allocator hands the same block to the next one made).
TEST_F(NativeCloudAPIClientTest, aFailureAnsweredAfterItsLogWentIsRecordedNowhere)
{
    service.addFault({.method = "GET", .path = "/api/test", .status = 503, .hold = true});
    // Owned apart from the fixture so it can be destroyed while the request is out.
    auto gone = std::make_unique<NativeSupportLog>(nullptr);
    const NativeCloudAPIClient c(service.baseUrl(), &network, {gone.get()});
    auto answering = c.checkedResponse(c.request(QStringLiteral("/api/test"), "GET"));
    // Makes sure the request was sent with the old log before that log goes.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    gone.reset();
    // Made right after the old one is freed, which gives it the chance of landing at the same
    // address; a write through a stale pointer would then show as an entry here.
    const auto next = std::make_unique<NativeSupportLog>(nullptr);

    service.release();
    const auto answer = run(std::move(answering));

    ASSERT_FALSE(answer.has_value());
    ASSERT_NE(answer.error().as<NativeAPIFailure>(), nullptr);
    // Losing the log costs the record alone; the caller still gets the failure and its status.
    EXPECT_EQ(answer.error().as<NativeAPIFailure>()->status, std::optional(503));
    EXPECT_TRUE(next->entries().isEmpty());
}
