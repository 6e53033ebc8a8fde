/*
 * Keeps the open live-update sockets, each with its user and a silent flag, and sends text frames
 * to them. A socket enters the list in accept() after its token is checked, and leaves it in the
 * disconnected handler, which also records the close code. Updates go to the sockets of one user
 * that aren't silenced. The test-control methods choose sockets through picks() and report how
 * many they matched.
 */
#include "Live.h"

#include "Auth.h"
#include "Call.h"
#include "Requests.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

Live::Live(Auth& auth)
    : m_auth(auth)
{}

Live::~Live()
{
    // Destroying an open socket can emit disconnected, and the handler would then edit the list
    // while it is being torn down.
    for (Client& client : m_clients)
        client.socket->disconnect(this);
}

void Live::accept(std::unique_ptr<QWebSocket> socket)
{
    const QNetworkRequest request = socket->request();
    Call call;
    call.method = "GET";
    call.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    // Rebuilds a Call from the upgrade request, so that the token is checked by the same userFor()
    // that the HTTP side uses.
    for (const QByteArray& name : request.rawHeaderList())
        call.headers.append({name, request.rawHeader(name)});
    const QString userId = call.path == "/api/sync/live" ? m_auth.userFor(call) : QString();
    if (userId.isEmpty()) {
        // A refused socket never joins the list. It must outlive this call for the close frame to
        // go out, so it is released from the pointer and deletes itself once disconnected.
        QWebSocket* refused = socket.release();
        connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
        refused->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorized"));
        return;
    }

    QWebSocket* raw = socket.get();
    // Looks the socket up by address each time, because erasing another client moves the entries
    // and an index or iterator kept from now would go stale.
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) {
        const auto found = std::ranges::find_if(m_clients, [raw](const Client& c) { return c.socket.get() == raw; });
        if (found != m_clients.end() && !found->silent && text == QLatin1String("ping"))
            raw->sendTextMessage(QStringLiteral("pong"));
    });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        const auto found = std::ranges::find_if(m_clients, [raw](const Client& c) { return c.socket.get() == raw; });
        if (found == m_clients.end())
            return;
        m_lastCloseCode = int(raw->closeCode());
        // This runs inside the socket's own signal, so it can't be deleted here. Ownership is
        // released first; otherwise erase() would destroy it at once.
        found->socket.release()->deleteLater();
        m_clients.erase(found);
    });
    m_clients.push_back({std::move(socket), userId, false});
}

void Live::sendTo(const QString& userId, const QString& text)
{
    for (Client& client : m_clients) {
        if (client.userId == userId && !client.silent)
            client.socket->sendTextMessage(text);
    }
}

void Live::revision(const QString& userId, const QString& id, qint64 revision)
{
    // A JSON number is sent as a double, which is exact for revisions up to 2^53.
    sendTo(userId, compact(QJsonObject{{k("id"), id}, {k("revision"), double(revision)}}));
}

void Live::libraryChanged(const QString& userId)
{
    sendTo(userId, compact(QJsonObject{{k("library"), k("changed")}}));
}

bool Live::picks(const QJsonObject& request, const Client& client)
{
    // A userId that is present but not a string reads as empty and matches no socket, since
    // accept() lets in no client without a user.
    return !request.contains(k("userId")) || request.value(k("userId")).toString() == client.userId;
}

// Affects only the sockets open now; one accepted later starts out not silent.
Answer Live::silence(const QJsonObject& request, bool silent)
{
    int count = 0;
    for (Client& client : m_clients) {
        if (picks(request, client)) {
            client.silent = silent;
            ++count;
        }
    }
    return Answer::json(200, QJsonObject{{k("sockets"), count}});
}

Answer Live::close(const QJsonObject& request)
{
    // Without a code the sockets close with 1001, "going away".
    const auto code = QWebSocketProtocol::CloseCode(request.value(k("code")).toInt(1001));
    int count = 0;
    for (Client& client : m_clients) {
        if (picks(request, client)) {
            client.socket->close(code);
            ++count;
        }
    }
    return Answer::json(200, QJsonObject{{k("sockets"), count}});
}

// Unlike sendTo(), this ignores the silent flag, so a test can still put a chosen frame on a
// socket that has been silenced.
Answer Live::send(const QJsonObject& request)
{
    const QString text = request.value(k("text")).toString();
    int count = 0;
    for (Client& client : m_clients) {
        if (picks(request, client)) {
            if (request.value(k("binary")).toBool())
                client.socket->sendBinaryMessage(text.toUtf8());
            else
                client.socket->sendTextMessage(text);
            ++count;
        }
    }
    return Answer::json(200, QJsonObject{{k("sockets"), count}});
}

Answer Live::sockets(const QJsonObject& request) const
{
    const auto count = std::ranges::count_if(m_clients, [&](const Client& client) { return picks(request, client); });
    return Answer::json(200, QJsonObject{{k("sockets"), int(count)}, {k("lastCloseCode"), m_lastCloseCode}});
}
