/*
 * Builds requests to the cloud service, sends them and turns the answers into values or typed
 * errors. The work is layered: send() does the bare exchange, httpResponse() adds the log and the
 * handling of 401 and 426, and checkedResponse() turns the remaining refusals into failures with a
 * status and support code. Device polling and sign-out call send() directly, because they judge
 * some refusals themselves. The coroutines copy the log, the notices or the base URL into locals
 * before they wait, since the client may be gone when they resume.
 */
#include "service/NativeCloudAPIClient.h"

#include "service/CloudLibraryDocument.h"

#include "service/DeviceCodeResponse.h"
#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeCloudNotifications.h"
#include "platform/JsonWriter.h"
#include "platform/QuirewellAppInformation.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

constexpr int requestTimeoutMs = 20'000;
constexpr auto apiVersion = "4";
constexpr auto clientId = "quirewell-desktop";

// Cookies would tie requests together beyond the bearer token; the client keeps none.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Failures of a request that never had a connection to the service.
bool failsBeforeConnecting(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return true;
    default:
        return false;
    }
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A configured base URL the client may use: parses, has a host, and is https, or http on loopback.
std::optional<QUrl> usable(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // Text without a scheme, such as "host/path", parses as a valid relative URL, so validity
    // alone is not enough.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    if (url.scheme() == QLatin1String("http") && isLoopback(url))
        return url;
    return std::nullopt;
}

// Errors Qt reports for an HTTP answer that did arrive (a 4xx or 5xx status), as opposed to a
// transport failure.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // These are Qt's own error numbers, not HTTP statuses: an HTTP 404 arrives as
    // ContentNotFoundError (203), an HTTP 500 as InternalServerError (401), and an HTTP 400 as
    // ProtocolInvalidOperationError, which lies outside both ranges and is named for that reason.
    return error == QNetworkReply::NoError || (error >= 201 && error <= 299)
        || error == QNetworkReply::ProtocolInvalidOperationError || (error >= 401 && error <= 499);
}

QByteArray jsonBody(const JSONObject& members)
{
    return JsonWriter::write(members, JsonFormat::canonical()).value_or(QByteArray("{}"));
}

} // namespace

NativeCloudAPIClient::NativeCloudAPIClient(Reports reports)
    : NativeCloudAPIClient(defaultBaseURL(), sharedSession(), reports)
{}

// Without a support log the weak pointer is empty, so a later lock() gives null and nothing is
// recorded. The session is borrowed and not deleted here; a null one makes send() use the
// sharedSession() of the thread it runs on.
NativeCloudAPIClient::NativeCloudAPIClient(QUrl baseURL, QNetworkAccessManager* session, Reports reports)
    : baseURL(std::move(baseURL))
    , session(session)
    , supportLog(reports.supportLog ? reports.supportLog->held() : std::weak_ptr<NativeSupportLog>())
    , notifications(reports.notifications)
{}

QUrl NativeCloudAPIClient::productionBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.quirewellapp.com"));
    return url;
}

QUrl NativeCloudAPIClient::baseURLFrom(const std::optional<QString>& environment,
                                       const std::optional<QString>& information)
{
    // An unusable value is passed over without an error: an http URL with a remote host in the
    // environment leads on to the information file's value, then to the production root.
    if (auto url = usable(environment))
        return *url;
    if (auto url = usable(information))
        return *url;
    return productionBaseURL();
}

QUrl NativeCloudAPIClient::defaultBaseURL()
{
    // A variable that is set but empty becomes an empty string, which usable() refuses, so it has
    // the same effect as an unset one.
    const std::optional<QString> environment = qEnvironmentVariableIsSet("QUIREWELL_API_URL")
        ? std::optional(qEnvironmentVariable("QUIREWELL_API_URL"))
        : std::nullopt;
    return baseURLFrom(environment, QuirewellAppInformation::main().text(QStringLiteral("QuirewellAPIBaseURL")));
}

QNetworkAccessManager* NativeCloudAPIClient::sharedSession()
{
    // The QPointer turns null when the manager is destroyed, so a later call on the same thread
    // makes a new one instead of returning a dangling pointer.
    thread_local QPointer<QNetworkAccessManager> session;
    if (session)
        return session;
    auto* made = new QNetworkAccessManager;
    made->setCookieJar(new NoCookieJar(made));
    made->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // A QObject's parent must live in the same thread, so only a manager made on the application's
    // thread gets the application as its owner. On another QThread the manager is deleted when
    // that thread finishes.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
        made->setParent(app);
    else if (QThread* thread = QThread::currentThread())
        QObject::connect(thread, &QThread::finished, made, &QObject::deleteLater);
    session = made;
    return made;
}

NativeURLRequest NativeCloudAPIClient::request(const QString& path, const QByteArray& method) const
{
    NativeURLRequest made;
    const QUrl reference(path, QUrl::StrictMode);
    // An empty or unparsable path gives the base URL itself. A path without a leading slash
    // resolves beside the base's last segment: "api/x" against a base path of "/v1/root" gives
    // "/v1/api/x".
    made.url = reference.isValid() && !path.isEmpty() ? baseURL.resolved(reference) : baseURL;
    made.method = method;
    made.timeoutMs = requestTimeoutMs;
    made.setValue("Accept", "application/json");
    made.setValue("X-Quirewell-API-Version", apiVersion);
    if (method != "GET")
        made.setValue("Content-Type", "application/json");
    return made;
}

QCoro::Task<NativeCloudResult<NativeHTTPResponse>> NativeCloudAPIClient::send(NativeURLRequest request) const
{
    QNetworkRequest network(request.url);
    // Qt counts this time-out from the last transferred bytes, so it limits silence and not the
    // whole duration; a slow but steady transfer may take longer.
    network.setTransferTimeout(request.timeoutMs);
    // Redirect, cookie and cache rules are set on each request because the session may be one
    // handed to the constructor, without the settings sharedSession() applies.
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    network.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        network.setRawHeader(name, value);

    QNetworkAccessManager* manager = session ? session : sharedSession();
    // The deleter uses deleteLater() because the coroutine can resume, and finish, inside a signal
    // of this very reply; deleting it at once would destroy the sender during its own emission.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager->sendCustomRequest(network, request.method, request.body), [](QNetworkReply* r) { r->deleteLater(); });
    // The flag is shared with the lambda because the reply can outlive this coroutine's frame
    // until its deferred deletion, and a late signal must still have valid memory to write to.
    const auto written = std::make_shared<bool>(false);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                     [written](qint64 sent, qint64) { *written = *written || sent > 0; });
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QNetworkReply::NetworkError error = reply->error();
    // Qt sends a request again, unasked, when the connection it went out on closes before the answer; a
    // failure to connect for that second go does not mean the service never had the first.
    if (*written && failsBeforeConnecting(error))
        error = QNetworkReply::RemoteHostClosedError;
    // The client never aborts a reply itself: a cancelled one ran out of its transfer time-out.
    if (error == QNetworkReply::OperationCanceledError)
        co_return std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::TimeoutError}));
    // No status means no HTTP answer: a transport error is passed on as it is, and a reply that
    // ended without an error is an invalid response.
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError)
            co_return std::unexpected(NativeAnyError(NativeURLError{error}));
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    }
    // A status can arrive before the transfer breaks. A connection lost halfway through the body
    // of a 200 ends here as a transport error, so no caller takes the partial body for a complete
    // answer.
    if (!isStatusError(error))
        co_return std::unexpected(NativeAnyError(NativeURLError{error}));
    co_return NativeHTTPResponse{status.toInt(), reply->rawHeaderPairs(), reply->readAll()};
}

// Static and given the log, so that coroutines can call it after the client is gone. The locked
// pointer keeps the log alive while it records.
void NativeCloudAPIClient::record(const NativeAnyError& error, const std::weak_ptr<NativeSupportLog>& log)
{
    if (const std::shared_ptr<NativeSupportLog> kept = log.lock())
        kept->record(error);
}

QCoro::Task<NativeCloudResult<NativeHTTPResponse>> NativeCloudAPIClient::httpResponse(NativeURLRequest request) const
{
    const std::weak_ptr<NativeSupportLog> log = supportLog;
    auto sending = send(std::move(request));
    auto answer = co_await sending;
    if (!answer) {
        if (!answer.error().isCancellation())
            record(answer.error(), log);
        co_return answer;
    }
    if (answer->status == 401)
        co_return std::unexpected(NativeAnyError(NativeCloudError::unauthorized()));
    // The support code and the status go to the log only; the caller gets the plain updateRequired
    // error.
    if (answer->status == 426) {
        const NativeAnyError failure(NativeCloudError::updateRequired());
        if (const std::shared_ptr<NativeSupportLog> kept = log.lock())
            kept->record(failure, NativeSupportCode::from(answer->headers, answer->body), 426);
        co_return std::unexpected(failure);
    }
    co_return answer;
}

QCoro::Task<NativeCloudResult<NativeHTTPResponse>> NativeCloudAPIClient::checkedResponse(NativeURLRequest request,
                                                                                         QSet<int> allowing) const
{
    const std::weak_ptr<NativeSupportLog> log = supportLog;
    // The notices' owner may go while the request is at the service.
    const QPointer<NativeCloudNotifications> notices = notifications;
    auto fetching = httpResponse(std::move(request));
    auto answer = co_await fetching;
    // Errors from httpResponse() pass through unrecorded, because that layer has already logged
    // those it means to log; recording them here would enter them twice.
    if (!answer || answer->isSuccess() || allowing.contains(answer->status))
        co_return answer;

    const int status = answer->status;
    // An unreadable body counts as one without code or message.
    const ErrorResponse body = ErrorResponse::decoded(answer->body).value_or(ErrorResponse{});
    const std::optional<QString>& code = body.code;
    // The service's own message is preferred; a 500 without one reads "Quirewell Cloud returned
    // HTTP 500."
    const QString text = body.error.value_or(QStringLiteral("Quirewell Cloud returned HTTP %1.").arg(status));

    NativeCloudError error = NativeCloudError::message(text);
    // An absent code compares unequal to both texts, so a 403 without a known code stays a plain
    // message error. The status and the code must both match.
    if (status == 403 && code == QLatin1String("listen_and_analysis_off")) {
        // Only this code posts a notice; the shared variant below just changes the error kind.
        if (notices)
            notices->postListenAndAnalysisTurnedOff();
        error = NativeCloudError::listenAndAnalysisOff(text);
    } else if (status == 403 && code == QLatin1String("listen_and_analysis_off_shared")) {
        error = NativeCloudError::listenAndAnalysisOffShared(text);
    } else if (status == 409) {
        error = NativeCloudError::conflict(text);
    } else if (status == 404) {
        error = NativeCloudError::notFound(text);
    }
    // Statuses without a kind of their own, such as 500, remain distinguishable because the
    // failure carries the number next to the error.
    const NativeAnyError failure(
        NativeAPIFailure{error, NativeSupportCode::from(answer->headers, answer->body), status});
    record(failure, log);
    co_return std::unexpected(failure);
}

NativeAnyError NativeCloudAPIClient::failedToDecode(const NativeHTTPResponse& answer,
                                                    const std::weak_ptr<NativeSupportLog>& log)
{
    const NativeAnyError failure(NativeAPIFailure{NativeCloudError::invalidResponse(),
                                                  NativeSupportCode::from(answer.headers, answer.body), answer.status});
    record(failure, log);
    return failure;
}

QCoro::Task<NativeCloudResult<DeviceCodeResponse>> NativeCloudAPIClient::startDeviceAuthorization() const
{
    NativeURLRequest made = request(QStringLiteral("/api/auth/device/code"), "POST");
    made.body = jsonBody({{QStringLiteral("client_id"), QString::fromLatin1(clientId)},
                          {QStringLiteral("scope"), QStringLiteral("desktop")}});
    // The check below needs the base URL after the wait, when the client may no longer exist.
    const QUrl base = baseURL;
    auto decoding = decodedResponse<DeviceCodeResponse>(std::move(made));
    auto answer = co_await decoding;
    if (!answer)
        co_return answer;
    // An answer that decodes can still be refused by its validation against the base URL; this
    // method returns that error without a log entry.
    if (auto valid = answer->validate(base); !valid)
        co_return std::unexpected(NativeAnyError(valid.error()));
    co_return answer;
}

QCoro::Task<NativeCloudResult<DeviceTokenResponse>>
NativeCloudAPIClient::pollDeviceAuthorization(QString deviceCode) const
{
    NativeURLRequest made = request(QStringLiteral("/api/auth/device/token"), "POST");
    made.body =
        jsonBody({{QStringLiteral("client_id"), QString::fromLatin1(clientId)},
                  {QStringLiteral("device_code"), deviceCode},
                  {QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
    // Uses send() because a pending sign-in is answered with an error status in the device flow;
    // checkedResponse() would log a failure at each poll and drop the body that says to continue.
    auto sending = send(std::move(made));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    if (answer->status == 401)
        co_return std::unexpected(NativeAnyError(NativeCloudError::unauthorized()));
    // The body is tried before the status is judged, so a readable refusal reaches the caller as a
    // token response. Only an unreadable body goes on to the checks below, where a 200 is an
    // invalid response and a 502 counts as still pending.
    if (auto decoded = DeviceTokenResponse::decoded(answer->body))
        co_return std::move(*decoded);
    if (answer->isSuccess())
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    // A gateway's error page between the client and the service: poll again.
    co_return DeviceTokenResponse{std::nullopt, QStringLiteral("authorization_pending"), std::nullopt};
}

QCoro::Task<NativeCloudResult<void>> NativeCloudAPIClient::signOut(QString token) const
{
    NativeURLRequest made = request(QStringLiteral("/api/auth/sign-out"), "POST");
    made.setValue("Authorization", "Bearer " + token.toUtf8());
    auto sending = send(std::move(made));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // A 401 means the service no longer accepts the token, so there is no session left to end and
    // sign-out succeeds. This is why send() is used: httpResponse() would turn the 401 into an
    // error.
    if (answer->isSuccess() || answer->status == 401)
        co_return {};
    co_return std::unexpected(
        NativeAnyError(NativeCloudError::message(QStringLiteral("Quirewell could not revoke the server session."))));
}

QList<CloudLibraryDocument> NativeCloudAPIClient::active(const QList<CloudLibraryDocument>& documents)
{
    QList<CloudLibraryDocument> shown;
    for (const CloudLibraryDocument& document : documents) {
        if (!document.archivedAt)
            shown.append(document);
    }
    // The comparison must stay strict: with >= two equal times would each come before the other,
    // which the sort does not permit. Times 3, 5, 5 become 5, 5, 3, with the two fives in their
    // listed order.
    std::stable_sort(shown.begin(), shown.end(), [](const CloudLibraryDocument& a, const CloudLibraryDocument& b) {
        return a.updatedAt > b.updatedAt;
    });
    return shown;
}
