/*
 * Runs the service as a child process and talks to it over loopback HTTP, turning asynchronous
 * replies into blocking calls. start() learns the port from the child's first output line, and
 * send() builds its URLs from that port, so requests work only between start() and stop(). Nearly
 * all other methods are thin wrappers that go through sendJson() or send() to a "/__control/" path
 * or to the public API, and hand back a status or a member of the JSON answer. Failures of the
 * child, and of some calls, are reported as test failures rather than thrown or returned.
 */
#include "support/ReferenceService.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>

namespace {

// Returns the first match, ignoring case as HTTP header names require. An absent header and one
// with an empty value both give an empty array; only `found` tells them apart.
QByteArray findHeader(const ReferenceService::Headers& headers, const QByteArray& name, bool* found = nullptr)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return value;
        }
    }
    return {};
}

// Encodes everything but unreserved characters, so that a value can't break up the form or query
// it is put into: "a+b&c" becomes "a%2Bb%26c". A bare "+" would be read as a space in a form.
QByteArray formValue(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

// Unlike Reply::header(), this keeps "not sent" (nullopt) apart from "sent empty", so a test can
// assert that a client left a header out.
std::optional<QByteArray> ReferenceService::LoggedRequest::header(const QByteArray& name) const
{
    bool found = false;
    const QByteArray value = findHeader(headers, name, &found);
    return found ? std::optional(value) : std::nullopt;
}

QByteArray ReferenceService::Reply::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

// A body that isn't a JSON object gives an empty object, so chained lookups on a failed reply
// yield defaults such as "" or 0 rather than an error.
QJsonObject ReferenceService::Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ReferenceService::ReferenceService()
    : ReferenceService(Options{})
{}

ReferenceService::ReferenceService(const Options& options)
    : m_options(options)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // A redirect comes back to the test as the 3xx reply itself, with its own status and headers.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Straight to loopback, whatever proxy the environment names.
    m_network->setProxy(QNetworkProxy::NoProxy);
    start();
}

ReferenceService::~ReferenceService()
{
    stop();
}

// Blocks until the child has printed its port, or for at most 30 seconds. Port 0 asks for a free
// one. On failure m_port stays 0 and the test is marked failed, but the constructor still
// completes, so isRunning() is the way to find out.
void ReferenceService::start(quint16 port)
{
    m_process = std::make_unique<QProcess>();
    // Only the error channel is forwarded; standard output stays readable here, since the port
    // arrives on it.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its service with it: a child left running would hold the test's output
    // open, and the runner waiting for that output would wait for ever.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList arguments{QStringLiteral("--port"), QString::number(port)};
    if (m_options.maxDocumentBytes > 0)
        arguments << QStringLiteral("--max-document-bytes") << QString::number(m_options.maxDocumentBytes);
    if (m_options.testControl)
        arguments << QStringLiteral("--test-control");
    if (!m_options.dataFile.isEmpty())
        arguments << QStringLiteral("--data") << m_options.dataFile;
    m_process->start(QStringLiteral(QW_REFERENCE_SERVICE), arguments);

    // The first line of output is the port; waiting for the child's output is bounded, not a sleep.
    const QDeadlineTimer deadline(30'000);
    // waitForReadyRead() may return with only part of a line, hence the loop. It also ends when
    // the child exits, so that a failed start doesn't use up the whole 30 seconds.
    while (!m_process->canReadLine() && m_process->state() != QProcess::NotRunning && !deadline.hasExpired())
        m_process->waitForReadyRead(int(deadline.remainingTime()));
    // An empty or non-numeric line converts to 0, so a timeout, an early exit and unexpected
    // output all end in the same check below.
    m_port = quint16(m_process->readLine().trimmed().toUInt());
    if (m_port == 0)
        ADD_FAILURE() << "the reference service did not start: " << QW_REFERENCE_SERVICE;
}

// Does nothing when no process is held, as in the destructor after stopService(). Otherwise the
// child must end by itself within ten seconds with exit code 0, or the test fails. It also sets
// m_port to 0, so a caller that wants the same port again has to save it first.
void ReferenceService::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(10'000)) {
        ADD_FAILURE() << "the reference service did not stop when asked";
        m_process->kill();
        m_process->waitForFinished(10'000);
    } else if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0) {
        // A crash, or a sanitizer's report at exit.
        ADD_FAILURE() << "the reference service ended with code " << m_process->exitCode();
    }
    m_process.reset();
    m_port = 0;
    // Connections to the old child are useless now.
    m_network->clearConnectionCache();
}

// The port is part of the test because a child that is alive but never reported one can't be
// reached.
bool ReferenceService::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && m_port != 0;
}

QUrl ReferenceService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void ReferenceService::restart(bool samePort)
{
    // Read before stop(), which resets m_port to 0.
    const quint16 port = m_port;
    stop();
    start(samePort ? port : 0);
}

// Keeps the port in m_stoppedPort, as stop() clears m_port and startAgain() needs it.
void ReferenceService::stopService()
{
    m_stoppedPort = m_port;
    stop();
}

void ReferenceService::startAgain()
{
    start(m_stoppedPort);
}

// Waits in a nested event loop, so timers, slots and other network traffic of the calling thread
// go on running during the call; code under test in the same process can therefore make progress
// meanwhile. If no HTTP answer arrives, the status is 0 and `error` says why. There is no timeout
// of its own here.
ReferenceService::Reply ReferenceService::send(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                                               const Headers& headers)
{
    // The path is joined as bytes and parsed as already encoded, so a "%2F" in it isn't turned
    // into a slash or encoded a second time.
    QNetworkRequest request(QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_port) + path));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished won't emit finished() again, and the loop would then never
    // quit.
    if (!reply->isFinished())
        loop.exec();

    Reply result;
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = reply->readAll();
    // Everything needed has been copied into `result` by now; the reply is deleted once control is
    // back in the event loop.
    reply->deleteLater();
    return result;
}

// For GET the `body` argument is ignored and nothing is sent in its place. An empty token leaves
// the Authorization header out altogether, which makes the request an anonymous one.
ReferenceService::Reply ReferenceService::sendJson(const QByteArray& method, const QByteArray& path,
                                                   const QJsonObject& body, const QString& token)
{
    Headers headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});
    const QByteArray bytes = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return send(method, path, bytes, headers);
}

void ReferenceService::addFault(const Fault& fault)
{
    QJsonObject json{{QStringLiteral("method"), QString::fromLatin1(fault.method)},
                     {QStringLiteral("path"), QString::fromLatin1(fault.path)},
                     {QStringLiteral("count"), fault.count},
                     {QStringLiteral("delayMs"), fault.delayMs},
                     {QStringLiteral("closeSocket"), fault.closeSocket},
                     {QStringLiteral("hold"), fault.hold}};
    // The optional members are sent only when set, so that zero keeps its own meaning: cutBodyAt 0
    // is sent as 0, while an unset one is absent.
    if (fault.status)
        json.insert(QStringLiteral("status"), *fault.status);
    QJsonObject headers;
    for (const auto& [name, value] : fault.headers)
        headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    json.insert(QStringLiteral("headers"), headers);
    if (fault.body)
        json.insert(QStringLiteral("body"), QString::fromUtf8(*fault.body));
    if (fault.cutBodyAt)
        json.insert(QStringLiteral("cutBodyAt"), *fault.cutBodyAt);
    if (fault.dropAfter)
        json.insert(QStringLiteral("dropAfter"), *fault.dropAfter);
    if (!fault.damageMember.isEmpty())
        json.insert(QStringLiteral("damageMember"), QString::fromLatin1(fault.damageMember));
    EXPECT_EQ(sendJson("POST", "/__control/faults", json).status, 204);
}

void ReferenceService::clearFaults()
{
    EXPECT_EQ(send("DELETE", "/__control/faults").status, 204);
}

QJsonObject ReferenceService::telemetry()
{
    return send("GET", "/__control/telemetry").json();
}

void ReferenceService::clearTelemetry()
{
    send("DELETE", "/__control/telemetry");
}

// Each logged header is a [name, value] pair in an array, not a member of an object, so order and
// repeated names survive. An answer that isn't a JSON array gives an empty log.
QList<ReferenceService::LoggedRequest> ReferenceService::requestLog()
{
    QList<LoggedRequest> log;
    const QJsonArray entries = QJsonDocument::fromJson(send("GET", "/__control/log").body).array();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        LoggedRequest request;
        request.method = entry.value(QStringLiteral("method")).toString().toLatin1();
        request.path = entry.value(QStringLiteral("path")).toString().toLatin1();
        request.query = entry.value(QStringLiteral("query")).toString().toLatin1();
        for (const QJsonValue& header : entry.value(QStringLiteral("headers")).toArray())
            request.headers.append({header[0].toString().toLatin1(), header[1].toString().toLatin1()});
        log.append(request);
    }
    return log;
}

void ReferenceService::clearLog()
{
    EXPECT_EQ(send("DELETE", "/__control/log").status, 204);
}

// The time travels as a JSON number, held as a double; milliseconds since 1970 are far below 2^53,
// so none are lost.
void ReferenceService::setClock(const QDateTime& now)
{
    sendJson("POST", "/__control/clock", {{QStringLiteral("nowMs"), double(now.toMSecsSinceEpoch())}});
}

// Fractions of a second count: 1.5 is sent as 1500 milliseconds.
void ReferenceService::advanceClock(double seconds)
{
    sendJson("POST", "/__control/clock", {{QStringLiteral("advanceMs"), seconds * 1000}});
}

// An answer without "nowMs" reads as 0 and so gives the start of 1970 in UTC.
QDateTime ReferenceService::now()
{
    const qint64 ms = qint64(send("GET", "/__control/clock").json().value(QStringLiteral("nowMs")).toDouble());
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

void ReferenceService::setDeviceTiming(int expiresIn, int interval)
{
    EXPECT_EQ(sendJson("POST", "/__control/device",
                       {{QStringLiteral("expiresIn"), expiresIn}, {QStringLiteral("interval"), interval}})
                  .status,
              204);
}

int ReferenceService::setEncryptionState(const QString& userId, const QString& state)
{
    return sendJson("POST", "/__control/encryption-state",
                    {{QStringLiteral("userId"), userId}, {QStringLiteral("state"), state}})
        .status;
}

int ReferenceService::seedDocument(const QString& userId, const QString& id, const QJsonObject& script,
                                   const QString& folderId, qint64 revision)
{
    QJsonObject body{{QStringLiteral("userId"), userId},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("document"), script},
                     {QStringLiteral("revision"), double(revision)}};
    // No folder is expressed by leaving the member out, not by an empty id.
    if (!folderId.isEmpty())
        body.insert(QStringLiteral("folderId"), folderId);
    return sendJson("POST", "/__control/documents", body).status;
}

int ReferenceService::seedFolder(const QString& userId, const QString& id, const QString& name)
{
    return sendJson("POST", "/__control/folders",
                    {{QStringLiteral("userId"), userId}, {QStringLiteral("id"), id}, {QStringLiteral("name"), name}})
        .status;
}

int ReferenceService::alterRow(const QString& collection, const QString& userId, const QString& id,
                               const QJsonObject& set, const QStringList& remove)
{
    return sendJson("POST", "/__control/alter",
                    {{QStringLiteral("collection"), collection},
                     {QStringLiteral("userId"), userId},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("set"), set},
                     {QStringLiteral("remove"), QJsonArray::fromStringList(remove)}})
        .status;
}

// Returns the status of the post, not of the page fetch. If the page has no form token, for
// instance because the fetch failed, an empty one is posted and the service's answer to that is
// what the caller sees.
int ReferenceService::answerPage(const QString& userCode, const QByteArray& action, const QString& name,
                                 const QString& email)
{
    // Like a browser: fetch the page, then post its form with the hidden fields it carries.
    const Reply page = send("GET", "/device?user_code=" + formValue(userCode));
    // Captures what stands between the value's quotes: from name="form_token" value="abc" it takes
    // abc. The two attributes must follow each other in this order with one space between.
    static const QRegularExpression formToken(QStringLiteral("name=\"form_token\" value=\"([^\"]*)\""));
    const QString token = formToken.match(QString::fromUtf8(page.body)).captured(1);
    const QByteArray form = "user_code=" + formValue(userCode) + "&form_token=" + formValue(token)
        + "&name=" + formValue(name) + "&email=" + formValue(email) + "&action=" + action;
    return send("POST", "/device", form, {{"Content-Type", "application/x-www-form-urlencoded"}}).status;
}

int ReferenceService::approve(const QString& userCode, const QString& name, const QString& email)
{
    return answerPage(userCode, "approve", name, email);
}

int ReferenceService::deny(const QString& userCode)
{
    return answerPage(userCode, "deny", {}, {});
}

// Each step feeds the next: the user code is approved on the page, the device code is exchanged
// for an access token, and the token asks for the user's id. Approval has to come first, because
// the token is requested once and not polled for. A step that fails doesn't stop the rest; its
// missing member turns into an empty string, and the empty user id at the end fails the test.
ReferenceService::Account ReferenceService::signIn(const QString& email, const QString& name)
{
    const QJsonObject code = sendJson("POST", "/api/auth/device/code",
                                      {{QStringLiteral("client_id"), QStringLiteral("quirewell-desktop")},
                                       {QStringLiteral("scope"), QStringLiteral("desktop")}})
                                 .json();
    EXPECT_EQ(approve(code.value(QStringLiteral("user_code")).toString(), name, email), 200);
    const QJsonObject token =
        sendJson("POST", "/api/auth/device/token",
                 {{QStringLiteral("client_id"), QStringLiteral("quirewell-desktop")},
                  {QStringLiteral("device_code"), code.value(QStringLiteral("device_code"))},
                  {QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}})
            .json();
    Account account;
    account.token = token.value(QStringLiteral("access_token")).toString();
    account.userId =
        sendJson("GET", "/api/account/me", {}, account.token).json().value(QStringLiteral("userId")).toString();
    EXPECT_FALSE(account.userId.isEmpty()) << "sign-in at the reference service failed";
    return account;
}

// Sends the same fixed values on each call; only the token, and with it the account, differs.
int ReferenceService::enrollEncryption(const QString& token)
{
    const QJsonObject method{{QStringLiteral("kind"), QStringLiteral("recovery-key")},
                             {QStringLiteral("wrapped"), QStringLiteral("d3JhcHBlZA")}};
    return sendJson("POST", "/api/encryption/account",
                    {{QStringLiteral("amkId"), QStringLiteral("YW1rLWlk")},
                     {QStringLiteral("amkCheck"), QStringLiteral("YW1rLWNoZWNr")},
                     {QStringLiteral("method"), method}},
                    token)
        .status;
}

int ReferenceService::markShared(const QString& userId, const QString& id, bool shared)
{
    return sendJson(
               "POST", "/__control/documents/shared",
               {{QStringLiteral("userId"), userId}, {QStringLiteral("id"), id}, {QStringLiteral("shared"), shared}})
        .status;
}

// The default of -1 applies when the answer carries no number, which keeps that case apart from 0,
// where there was nothing to drop.
int ReferenceService::trimChangeLog(const QString& documentId)
{
    return sendJson("POST", "/__control/collaboration/trim", {{QStringLiteral("documentId"), documentId}})
        .json()
        .value(QStringLiteral("trimmed"))
        .toInt(-1);
}

// A failed request gives an empty list, the same as no versions, since the status isn't passed on.
QList<QJsonObject> ReferenceService::keptRevisions(const QString& userId, const QString& id)
{
    const Reply reply = sendJson("POST", "/__control/documents/revisions",
                                 {{QStringLiteral("userId"), userId}, {QStringLiteral("id"), id}});
    QList<QJsonObject> list;
    for (const QJsonValue version : reply.json().value(QStringLiteral("revisions")).toArray())
        list.append(version.toObject());
    return list;
}

// There is no polling here: `atLeast` goes to the service, which delays its answer. Because send()
// runs an event loop meanwhile, a client in this process can still issue the requests being waited
// for.
QStringList ReferenceService::waitForHeld(int count)
{
    const Reply reply = send("GET", "/__control/held?atLeast=" + QByteArray::number(count));
    QStringList held;
    for (const QJsonValue entry : reply.json().value(QStringLiteral("held")).toArray()) {
        const QJsonObject request = entry.toObject();
        held.append(request.value(QStringLiteral("method")).toString() + u' '
                    + request.value(QStringLiteral("path")).toString());
    }
    return held;
}

int ReferenceService::release(int count, bool apply, bool answer)
{
    QJsonObject body{{QStringLiteral("apply"), apply}, {QStringLiteral("answer"), answer}};
    // A negative count is left out of the body, which stands for all held requests; 0 is sent as
    // it is.
    if (count >= 0)
        body.insert(QStringLiteral("count"), count);
    return sendJson("POST", "/__control/release", body).json().value(QStringLiteral("released")).toInt();
}

// Shared by the calls that count sockets. The body is taken by value so that the user can be added
// to it, and an empty id adds nothing, which addresses every user. A failed request reads as 0
// sockets.
int ReferenceService::liveControl(const QByteArray& path, QJsonObject body, const QString& userId)
{
    if (!userId.isEmpty())
        body.insert(QStringLiteral("userId"), userId);
    return sendJson("POST", "/__control/live/" + path, body).json().value(QStringLiteral("sockets")).toInt();
}

int ReferenceService::liveSockets(const QString& userId)
{
    return liveControl("sockets", {}, userId);
}

// Asks the same path as liveSockets() but reads another member, so it can't go through
// liveControl(), which returns only "sockets".
int ReferenceService::lastLiveCloseCode()
{
    return sendJson("POST", "/__control/live/sockets", {}).json().value(QStringLiteral("lastCloseCode")).toInt();
}

int ReferenceService::silenceLive(const QString& userId, bool silent)
{
    return liveControl("silence", {{QStringLiteral("silent"), silent}}, userId);
}

int ReferenceService::closeLive(const QString& userId, int code)
{
    return liveControl("close", {{QStringLiteral("code"), code}}, userId);
}

int ReferenceService::sendLive(const QString& text, const QString& userId, bool binary)
{
    return liveControl("send", {{QStringLiteral("text"), text}, {QStringLiteral("binary"), binary}}, userId);
}
