/*
 * Turns HTTP requests into Calls, dispatches them, and writes the answers onto the sockets byte by
 * byte, which lets a test fault change, delay, cut or drop them. handleRequest() sorts requests
 * into websocket upgrades, control calls, and service calls that may meet a fault. A call held by
 * a fault waits in m_held until release() runs or drops it, and callers waiting for held calls are
 * checked again as that list grows. When the relay refuses an upgrade, the status is kept by
 * socket for missingHandler() to send.
 */
#include "ReferenceServer.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

// A status not listed still gets a phrase, so a fault may use any number; clients go by the
// number.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A scripted body is labelled by its look, unless the fault names a type itself.
QByteArray contentTypeOf(const QByteArray& body)
{
    // Only the first character after white space counts: "  {oops" is labelled JSON although it
    // would not parse, and an empty body is plain text.
    const QByteArray start = body.trimmed().left(1);
    if (start == "{" || start == "[")
        return "application/json";
    if (start == "<")
        return "text/html; charset=utf-8";
    return "text/plain; charset=utf-8";
}

} // namespace

// The parts hold references to one another: documents, for one, is given the encryption and live
// parts, so those must exist before it.
ReferenceServer::ReferenceServer(Store& store, bool testControl)
    : m_auth(store, m_clock)
    , m_collaboration(store, m_clock, m_auth)
    , m_encryption(store, m_clock, m_auth)
    , m_live(m_auth)
    , m_listen(m_auth)
    , m_relay(store, m_auth)
    , m_documents(store, m_clock, m_auth, m_encryption, m_live)
    , m_analysis(store, m_clock, m_auth)
    , m_telemetry(m_clock, m_auth)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // Takes every pending connection, as several may be waiting by the time the signal is
        // handled.
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            // Everything that isn't a relay path goes to Live, which checks path and token itself
            // and closes what doesn't pass.
            if (Relay::isRelayPath(socket->request().url().path(QUrl::FullyEncoded).toLatin1()))
                m_relay.accept(std::move(socket));
            else
                m_live.accept(std::move(socket));
        }
    });
    m_auth.addRoutes(m_api);
    m_collaboration.addRoutes(m_api);
    m_encryption.addRoutes(m_api);
    m_documents.addRoutes(m_api);
    m_listen.addRoutes(m_api);
    m_analysis.addRoutes(m_api);
    m_telemetry.addRoutes(m_api);
    m_collaboration.setRelay(&m_relay);
    m_collaboration.setLive(&m_live);
    m_collaboration.setEncryption(&m_encryption);
    // Asks Listen at the time of each check, so a mark set later by the test control counts
    // without being copied here.
    m_analysis.setOffShared([this](const QString& documentId) { return m_listen.isOffShared(documentId); });
    // Without test control m_control stays null, and that null is what turns off logging, faults,
    // holds and the control routes further down.
    if (testControl) {
        m_control = std::make_unique<Control>(m_clock, m_auth, m_collaboration, m_encryption, m_documents, m_live);
        m_control->addRoutes(m_controlRoutes);
        // Handled here because the held requests and their sockets belong to the server, not to
        // Control.
        m_controlRoutes.add("POST", QStringLiteral("/__control/release"),
                            [this](const Call& call, auto&) { return release(call); });
        m_relay.addControlRoutes(m_controlRoutes);
        m_controlRoutes.add("POST", QStringLiteral("/__control/listen"),
                            [this](const Call& call, auto&) { return m_listen.control(call); });
        m_analysis.addControlRoutes(m_controlRoutes);
        m_telemetry.addControlRoutes(m_controlRoutes);
    }
}

ReferenceServer::~ReferenceServer() = default;

Call ReferenceServer::callFor(const QHttpServerRequest& request) const
{
    Call call;
    call.method = methodName(request.method());
    call.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    // Splits before decoding, so an escaped slash stays inside its segment: "/api/a%2Fb" gives
    // "api" and "a/b". Decoding first would give three segments and could match another route.
    const QList<QByteArray> parts = call.path.mid(1).split('/');
    for (const QByteArray& part : parts)
        call.segments.append(QUrl::fromPercentEncoding(part));
    call.query = request.query();
    call.headers = request.headers();
    call.body = request.body();

    // Links handed out name the service the way the client reached it, when that is a loopback name of ours.
    call.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    const QString host = QString::fromLatin1(call.header("Host"));
    // The last colon is the one before the port; in "[::1]:8080" the earlier ones belong to the
    // address.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    const QString hostName = host.left(colon);
    if (colon > 0 && host.mid(colon + 1) == QString::number(m_port)
        && (hostName == QLatin1String("127.0.0.1") || hostName == QLatin1String("localhost")
            || hostName == QLatin1String("[::1]")))
        call.baseUrl = QStringLiteral("http://") + host;
    return call;
}

// Returning true means the request is taken, even if its answer comes later, as for held requests
// and waiters. Returning false passes it on to missingHandler().
bool ReferenceServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const Call call = callFor(request);
    // A websocket upgrade taken without an answer goes on to the websocket server (see Live); one declined
    // is answered by missingHandler().
    if (call.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (Relay::isRelayPath(call.path)) {
            if (m_control)
                m_control->log(call);
            if (const std::optional<int> status = m_relay.refusal(call)) {
                // missingHandler() receives only the request and the socket, so the status is kept
                // under the socket until then.
                m_relayRefusals.insert(socket, *status);
                return false;
            }
            return true;
        }
        return call.path == "/api/sync/live" && !m_auth.userFor(call).isEmpty();
    }
    if (call.path.startsWith("/__control/")) {
        // Waits, within a bound, until as many requests are held as asked.
        if (m_control && call.path == "/__control/held") {
            // A value that is no number reads as 0, which is reached at once and returns the list
            // as it stands.
            const qsizetype atLeast = call.queryValue(QStringLiteral("atLeast")).toLongLong();
            if (qsizetype(m_held.size()) >= atLeast) {
                send(socket, heldList(), std::nullopt);
            } else {
                m_heldWaiters.push_back({socket, atLeast});
                // When the time is up the waiters get the list however short it is, so the caller
                // has to check that it holds what was asked for.
                QTimer::singleShot(20'000, this, [this] { answerWaiters(true); });
            }
            return true;
        }
        send(socket,
             m_control ? m_controlRoutes.dispatch(call)
                       : Answer::error(404, QStringLiteral("not_found"), QStringLiteral("Not found.")),
             std::nullopt);
        return true;
    }
    std::optional<Fault> fault;
    // Upgrades and control calls have returned by now, so they never use up a fault meant for a
    // service call.
    if (m_control) {
        m_control->log(call);
        fault = m_control->takeFault(call);
    }
    if (fault && fault->hold) {
        // The call is kept unrun and its socket unanswered. The waiters are checked right after,
        // since this may be the request that completes their number.
        m_held.push_back({call, socket, *fault});
        answerWaiters(false);
        return true;
    }
    Answer answer;
    // A fault with a status answers without running the service, so nothing is stored. One that
    // replaces the answer without giving a status doesn't run it either and starts from a default
    // Answer. In the remaining cases the service runs and send() applies what the fault changes.
    if (fault && fault->status)
        answer.status = *fault->status;
    else if (!fault || !fault->replacesAnswer())
        answer = m_api.dispatch(call);
    answer.headers.prepend({"Cache-Control", "no-store"});
    send(socket, answer, fault);
    return true;
}

void ReferenceServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const Call call = callFor(request);
    if (const auto refused = m_relayRefusals.constFind(socket); refused != m_relayRefusals.cend()) {
        const int status = *refused;
        // Removed once used, or a later request on the same connection would be answered with this
        // old refusal.
        m_relayRefusals.erase(refused);
        send(socket,
             Answer::error(status, QStringLiteral("relay_refused"), QStringLiteral("The relay refused the link.")),
             std::nullopt);
        return;
    }
    if (call.path == "/api/sync/live") {
        send(socket, unauthorized(), std::nullopt);
        return;
    }
    send(socket, Answer::error(404, QStringLiteral("not_found"), QStringLiteral("Not found.")), std::nullopt);
}

// Applies the fault in a fixed order: new body, headers, damage, cut. A Content-Type named by the
// fault therefore wins over the guessed one, and damage is done to the replaced body.
void ReferenceServer::send(QTcpSocket* socket, const Answer& original, const std::optional<Fault>& fault)
{
    Answer answer = original;
    int sendBytes = -1;
    if (fault) {
        if (fault->replacesBody) {
            answer.body = fault->body;
            answer.setHeader("Content-Type", contentTypeOf(answer.body));
        }
        for (const auto& [name, value] : fault->headers)
            answer.setHeader(name, value);
        if (!fault->damageMember.isEmpty())
            answer.body = fault->damaged(answer.body);
        if (fault->cutBodyAt)
            answer.body.truncate(*fault->cutBodyAt);
        if (fault->dropAfter)
            sendBytes = *fault->dropAfter;
    }
    const bool close = fault && fault->closeSocket;

    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        bytes += name + ": " + value + "\r\n";
    // Counted after a cut but before a drop. For a body of 100 bytes, cutBodyAt 40 announces 40
    // and sends 40, a short but complete answer; dropAfter 40 announces 100, sends 40 and
    // disconnects, so the client sees a broken transfer.
    bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    if (sendBytes >= 0)
        bytes += answer.body.left(sendBytes);
    else
        bytes += answer.body;

    // The client may leave before a delayed write, so the socket is held weakly and checked again
    // when the write runs.
    QPointer<QTcpSocket> target(socket);
    auto write = [target, bytes, close, drop = sendBytes >= 0] {
        if (!target)
            return;
        // This fault ends the connection without sending a single byte of the answer.
        if (close) {
            target->disconnectFromHost();
            return;
        }
        target->write(bytes);
        if (drop)
            target->disconnectFromHost();
    };
    // The socket is also the timer's context, so the write is dropped if the socket is destroyed
    // during the delay.
    if (fault && fault->delayMs > 0)
        QTimer::singleShot(fault->delayMs, socket, write);
    else
        write();
}

Answer ReferenceServer::heldList() const
{
    QJsonArray list;
    for (const Held& held : m_held) {
        list.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(held.call.method)},
                                {QStringLiteral("path"), QString::fromLatin1(held.call.path)}});
    }
    return Answer::json(200, QJsonObject{{QStringLiteral("held"), list}});
}

// Answers the waiters whose number is reached, or all of them when the time is up, and keeps the
// rest. Waiters whose socket has gone are dropped.
void ReferenceServer::answerWaiters(bool all)
{
    std::vector<HeldWaiter> waiting;
    for (HeldWaiter& waiter : m_heldWaiters) {
        if (!waiter.socket)
            continue;
        if (all || qsizetype(m_held.size()) >= waiter.atLeast)
            send(waiter.socket, heldList(), std::nullopt);
        else
            waiting.push_back(waiter);
    }
    m_heldWaiters = std::move(waiting);
}

Answer ReferenceServer::release(const Call& call)
{
    const QJsonObject body = QJsonDocument::fromJson(call.body).object();
    // Without a count everything held is released; 0 or less releases nothing.
    const qsizetype count = qsizetype(body.value(QStringLiteral("count")).toInt(int(m_held.size())));
    const bool apply = body.value(QStringLiteral("apply")).toBool(true);
    const bool answered = body.value(QStringLiteral("answer")).toBool(true);
    // The calls are taken off the list, oldest first, before any of them runs, so a held list
    // asked for afterwards no longer shows them.
    std::vector<Held> released;
    while (!m_held.empty() && qsizetype(released.size()) < count) {
        released.push_back(std::move(m_held.front()));
        m_held.erase(m_held.begin());
    }
    for (Held& held : released) {
        // A released request runs as if it arrived now; the service keeps its effect even when the client
        // is no longer there to hear the answer.
        if (apply) {
            // Answered as the fault without its hold would answer: one that gives a status never reaches the
            // service, and the fault's changes to the answer apply.
            Answer answer;
            if (held.fault.status)
                answer.status = *held.fault.status;
            else
                answer = m_api.dispatch(held.call);
            answer.headers.prepend({"Cache-Control", "no-store"});
            // The fault goes along, so its delay, cut or drop takes effect now, counted from the
            // release.
            if (held.socket && answered)
                send(held.socket, answer, held.fault);
            else if (held.socket)
                held.socket->disconnectFromHost(); // taken in, its answer lost on the way
        } else if (held.socket) {
            held.socket->disconnectFromHost();
        }
    }
    return Answer::json(200, QJsonObject{{QStringLiteral("released"), int(released.size())}});
}
