/*
 * Admits websocket clients to a script and passes JSON text frames among its sockets. refusal()
 * decides before the upgrade; accept() runs the same check on the upgraded socket, greets it and
 * adds it to m_links, the list that the sending, closing and counting code walks. Frames from
 * clients enter through received(), while the service reports stored changes through change(),
 * snapshot() and the other notices; both leave through sendToScript(). closed() is where a link
 * leaves the list. The control handlers act on that same list and on the two relay-wide settings,
 * m_refusal and m_answersPings.
 */
#include "Relay.h"

#include "Auth.h"
#include "CollaborationWire.h"
#include "Requests.h"
#include "Router.h"
#include "Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>

using namespace wire;

namespace {

const QByteArray relayPrefix = "/api/sync/shared/";

// Rebuilds a Call from the handshake so that accept() can reuse checkedRefusal(). The path stays
// percent-encoded because that check decodes it, and only the method, path and headers are filled
// in.
Call callOf(const QNetworkRequest& request)
{
    Call call;
    call.method = "GET";
    call.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& name : request.rawHeaderList())
        call.headers.append({name, request.rawHeader(name)});
    return call;
}

} // namespace

Relay::Relay(Store& store, Auth& auth)
    : m_store(store)
    , m_auth(auth)
{}

// The sockets are destroyed with m_links after this body, while the connections to this object
// still exist. Without the disconnect, a socket reporting its end then would call closed() on a
// list being torn down.
Relay::~Relay()
{
    for (Link& link : m_links)
        link.socket->disconnect(this);
}

bool Relay::isRelayPath(const QByteArray& path)
{
    return path.startsWith(relayPrefix);
}

// Fills both outputs even when it refuses. The token is checked first, so a caller without one
// gets 401 whether or not the script exists. The id is decoded before the slash test, so "a%2Fb"
// becomes "a/b" and gets 404 just as a literal extra segment does.
std::optional<int> Relay::checkedRefusal(const Call& call, QString* userId, QString* docId)
{
    *docId = QUrl::fromPercentEncoding(call.path.mid(relayPrefix.size()));
    *userId = m_auth.userFor(call);
    if (userId->isEmpty())
        return 401;
    if (docId->isEmpty() || docId->contains(QLatin1Char('/')) || !m_store.record(kDoc, {}, *docId))
        return 404;
    if (!m_store.record(kMember, *docId, *userId))
        return 403;
    return std::nullopt;
}

// A scripted refusal goes before the real check and is used up by calls: with a count of 2, the
// first call leaves 1, the second reaches 0 and clears it, and the third is checked normally. The
// status is copied first because the reset destroys it.
std::optional<int> Relay::refusal(const Call& call)
{
    if (m_refusal) {
        const int status = m_refusal->status;
        if (--m_refusal->count <= 0)
            m_refusal.reset();
        return status;
    }
    QString userId;
    QString docId;
    return checkedRefusal(call, &userId, &docId);
}

void Relay::accept(std::unique_ptr<QWebSocket> socket)
{
    QString userId;
    QString docId;
    if (checkedRefusal(callOf(socket->request()), &userId, &docId)) {
        // Closing needs the socket to outlive this function, so ownership passes from the pointer
        // to the disconnected signal, which deletes it. It never enters m_links, so the script's
        // other links hear nothing of it.
        QWebSocket* refused = socket.release();
        QObject::connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
        refused->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // The handlers keep the plain pointer, which stays valid when the owning pointer moves into
    // m_links below.
    QWebSocket* raw = socket.get();
    QObject::connect(raw, &QWebSocket::textMessageReceived, this,
                     [this, raw](const QString& text) { received(raw, text); });
    QObject::connect(raw, &QWebSocket::disconnected, this, [this, raw] { closed(raw); });

    const QString conn = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    QJsonArray peers;
    // The new link is added only at the end, so it is missing from its own peer list and does not
    // hear its own "joined"; "hello" is the first frame it gets. Silenced links are still listed
    // as peers.
    for (const Link& link : m_links) {
        if (link.docId == docId)
            peers.append(QJsonObject{{k("conn"), link.conn}, {k("userId"), link.userId}});
    }
    sendToScript(docId, compact(QJsonObject{{k("t"), k("joined")}, {k("conn"), conn}, {k("userId"), userId}}));
    raw->sendTextMessage(compact(QJsonObject{{k("t"), k("hello")}, {k("conn"), conn}, {k("peers"), peers}}));
    m_links.push_back({std::move(socket), conn, userId, docId, false});
}

// The pointer leads into the vector, so it must not be kept across anything that adds or removes a
// link.
Relay::Link* Relay::linkOf(const QWebSocket* socket)
{
    const auto found =
        std::ranges::find_if(m_links, [socket](const Link& link) { return link.socket.get() == socket; });
    return found == m_links.end() ? nullptr : &*found;
}

void Relay::received(QWebSocket* socket, const QString& text)
{
    Link* link = linkOf(socket);
    if (!link || link->silent)
        return;
    // A ping is bare text, not JSON, so it is handled before parsing. With pongs turned off it is
    // dropped here.
    if (text == QLatin1String("ping")) {
        if (m_answersPings)
            socket->sendTextMessage(QStringLiteral("pong"));
        return;
    }
    // Text that is not a JSON object parses to an empty one, fails the test on "t" and is dropped
    // without an answer.
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    if (frame.value(k("t")) != QJsonValue(k("presence")) || !isWhole(frame.value(k("generation")), 1)
        || !frame.value(k("ct")).isString())
        return;
    // The connection and user ids come from the link, not from the frame, so a sender cannot
    // choose them. Fields other than the generation and "ct" are not passed on.
    sendToScript(link->docId,
                 compact(QJsonObject{{k("t"), k("presence")},
                                     {k("conn"), link->conn},
                                     {k("userId"), link->userId},
                                     {k("generation"), frame.value(k("generation"))},
                                     {k("ct"), frame.value(k("ct"))}}),
                 socket);
}

void Relay::closed(QWebSocket* socket)
{
    const auto found =
        std::ranges::find_if(m_links, [socket](const Link& link) { return link.socket.get() == socket; });
    if (found == m_links.end())
        return;
    m_lastCloseCode = int(socket->closeCode());
    // Both strings are copied because the erase destroys the link that holds them.
    const QString docId = found->docId;
    const QString conn = found->conn;
    // This runs inside the socket's own signal, so deletion is left to the event loop. Erasing the
    // link with the socket still owned would delete the sender while it is emitting.
    found->socket.release()->deleteLater();
    m_links.erase(found);
    sendToScript(docId, compact(QJsonObject{{k("t"), k("left")}, {k("conn"), conn}}));
}

// The default null for `except` leaves nobody out, since listed links hold a socket.
void Relay::sendToScript(const QString& docId, const QString& text, const QWebSocket* except)
{
    for (Link& link : m_links) {
        if (link.docId == docId && !link.silent && link.socket.get() != except)
            link.socket->sendTextMessage(text);
    }
}

// The limit counts the characters of the text and is inclusive: 262144 still travel in the frame,
// while with 262145 the frame has no "ct" and tells only the sequence number, author and
// generation.
void Relay::change(const QString& docId, qint64 seq, const QString& authorId, qint64 generation, const QString& ct)
{
    QJsonObject frame{{k("t"), k("change")}, {k("seq"), seq}, {k("authorId"), authorId}, {k("generation"), generation}};
    // A batch too large to carry is only announced; clients fetch it.
    if (ct.size() <= 262'144)
        frame.insert(k("ct"), ct);
    sendToScript(docId, compact(frame));
}

void Relay::snapshot(const QString& docId, qint64 revision)
{
    sendToScript(docId, compact(QJsonObject{{k("t"), k("snapshot")}, {k("revision"), revision}}));
}

void Relay::rotated(const QString& docId, qint64 generation)
{
    sendToScript(docId, compact(QJsonObject{{k("t"), k("rotated")}, {k("generation"), generation}}));
}

void Relay::membersChanged(const QString& docId)
{
    sendToScript(docId, compact(QJsonObject{{k("t"), k("members")}}));
}

void Relay::removed(const QString& docId, const QString& userId)
{
    // 4403 lies in the range the websocket protocol leaves to applications, so the enum has no
    // name for it and it is cast. The user's links to other scripts stay open.
    closeLinks([&](const Link& link) { return link.docId == docId && link.userId == userId; },
               QWebSocketProtocol::CloseCode(4403));
}

// A socket may report its end while it is being closed, which takes its link out of the list.
int Relay::closeLinks(const std::function<bool(const Link&)>& which, QWebSocketProtocol::CloseCode code)
{
    // Sockets are gathered first because closed() may erase from m_links during close(), which
    // would break a loop over the list. The guarded pointers turn null if a socket is deleted
    // meanwhile. The result counts the links chosen.
    QList<QPointer<QWebSocket>> closing;
    for (const Link& link : m_links) {
        if (which(link))
            closing.append(link.socket.get());
    }
    for (const QPointer<QWebSocket>& socket : closing) {
        if (socket)
            socket->close(code);
    }
    return int(closing.size());
}

// ---- test control ------------------------------------------------------------------------------------

bool Relay::picks(const QJsonObject& request, const Link& link)
{
    // A missing field matches any link, so an empty request picks them all. A field that is not a
    // string reads as empty text.
    return (!request.contains(k("userId")) || request.value(k("userId")).toString() == link.userId)
        && (!request.contains(k("documentId")) || request.value(k("documentId")).toString() == link.docId);
}

void Relay::addControlRoutes(Router& router)
{
    // An unreadable body becomes an empty object, so the handlers then fall back on their
    // defaults.
    const auto body = [](const Call& call) { return QJsonDocument::fromJson(call.body).object(); };
    router.add("POST", QStringLiteral("/__control/relay/refuse"),
               [this, body](const Call& call, auto&) { return refuse(body(call)); });
    router.add("POST", QStringLiteral("/__control/relay/silence"),
               [this, body](const Call& call, auto&) { return silence(body(call)); });
    router.add("POST", QStringLiteral("/__control/relay/pings"),
               [this, body](const Call& call, auto&) { return pings(body(call)); });
    router.add("POST", QStringLiteral("/__control/relay/close"),
               [this, body](const Call& call, auto&) { return close(body(call)); });
    router.add("POST", QStringLiteral("/__control/relay/send"),
               [this, body](const Call& call, auto&) { return send(body(call)); });
    router.add("POST", QStringLiteral("/__control/relay/links"),
               [this, body](const Call& call, auto&) { return links(body(call)); });
}

Answer Relay::refuse(const QJsonObject& request)
{
    const int status = request.value(k("status")).toInt();
    const int count = request.value(k("count")).toInt(1);
    // A missing status reads as 0 and is rejected. 101 is excluded because it means the upgrade
    // succeeded. A new refusal replaces whatever was left of the previous one.
    if (status < 100 || status > 599 || status == 101 || count < 1)
        return badRequest(QStringLiteral("Send a status and an optional count."));
    m_refusal = Refusal{status, count};
    return ok();
}

// Frames skipped while a link is silent are not sent later. The count includes links already in
// the requested state.
Answer Relay::silence(const QJsonObject& request)
{
    const bool silent = request.value(k("silent")).toBool(true);
    int count = 0;
    for (Link& link : m_links) {
        if (picks(request, link)) {
            link.silent = silent;
            ++count;
        }
    }
    return Answer::json(200, QJsonObject{{k("links"), count}});
}

Answer Relay::pings(const QJsonObject& request)
{
    m_answersPings = request.value(k("answer")).toBool(true);
    return ok();
}

Answer Relay::close(const QJsonObject& request)
{
    const auto code = QWebSocketProtocol::CloseCode(request.value(k("code")).toInt(1001));
    const int count = closeLinks([&](const Link& link) { return picks(request, link); }, code);
    return Answer::json(200, QJsonObject{{k("links"), count}});
}

// Writes straight to the sockets, so silenced links get the text too, and it need not be a valid
// frame.
Answer Relay::send(const QJsonObject& request)
{
    const QString text = request.value(k("text")).toString();
    int count = 0;
    for (Link& link : m_links) {
        if (picks(request, link)) {
            if (request.value(k("binary")).toBool())
                link.socket->sendBinaryMessage(text.toUtf8());
            else
                link.socket->sendTextMessage(text);
            ++count;
        }
    }
    return Answer::json(200, QJsonObject{{k("links"), count}});
}

// The close code is that of the last listed link to end on any script, whatever the request
// selects, and 0 before the first.
Answer Relay::links(const QJsonObject& request) const
{
    const auto count = std::ranges::count_if(m_links, [&](const Link& link) { return picks(request, link); });
    return Answer::json(200, QJsonObject{{k("links"), int(count)}, {k("lastCloseCode"), m_lastCloseCode}});
}
