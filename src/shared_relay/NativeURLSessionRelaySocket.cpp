/*
 * Turns QWebSocket's signals into coroutine calls. The signal handlers fill the message queue, the
 * flags and the error text, then wake() schedules the suspended send() and receive() calls, which
 * test that shared state again in a loop. A connector forms the address, awaits a token and then
 * makes the socket, whose constructor starts connecting at once. Errors before opening, the
 * handshake timeout and disconnections meet in ended(), after which failure() gives callers the
 * reason.
 */
#include "shared_relay/NativeURLSessionRelaySocket.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Accepts a lower-case UUID, alone or after one "quirewell-" prefix. The prefix is taken off once,
// so a doubled one fails, as do upper-case hex digits.
bool isSharedScriptId(const QString& id)
{
    static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    const QString prefix = u"quirewell-"_s;
    const QString rest = id.startsWith(prefix) ? id.mid(prefix.size()) : id;
    return uuid.match(rest).hasMatch();
}

} // namespace

std::optional<QUrl> NativeURLSessionRelaySocket::url(const QUrl& baseURL, const QString& documentId)
{
    if (!isSharedScriptId(documentId) || !baseURL.isValid())
        return std::nullopt;
    QUrl address;
    address.setScheme(baseURL.scheme() == "http"_L1 ? u"ws"_s : u"wss"_s);
    address.setHost(baseURL.host());
    // port() is -1 when the base names none, and setPort(-1) leaves the scheme's default in force.
    address.setPort(baseURL.port());
    address.setPath(u"/api/sync/shared/"_s + documentId);
    // Validity alone is not enough: a base such as "/x" is a valid QUrl without a host.
    if (!address.isValid() || address.host().isEmpty())
        return std::nullopt;
    return address;
}

QNetworkRequest NativeURLSessionRelaySocket::request(const QUrl& url, const QString& token)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(handshakeTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Quirewell-API-Version", "4");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

NativeSharedRelay::Connector NativeURLSessionRelaySocket::connector(QUrl baseURL, QString documentId,
                                                                    TokenProvider token)
{
    // The captures live in the returned function object, not in the coroutine's frame, so that
    // object must outlive a running task.
    return [baseURL = std::move(baseURL), documentId = std::move(documentId),
            token = std::move(token)]() -> QCoro::Task<std::expected<NativeRelaySocketHandle, NativeAnyError>> {
        // Checked before the token is asked for, so a bad id costs no token request.
        const std::optional<QUrl> address = url(baseURL, documentId);
        if (!address)
            co_return std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::ProtocolUnknownError}));
        auto asking = token();
        auto answer = co_await asking;
        if (!answer)
            co_return std::unexpected(answer.error());
        // Success here means only that connecting has begun; a refused handshake shows up later,
        // in send() or receive().
        co_return NativeRelaySocketHandle{std::make_shared<NativeURLSessionRelaySocket>(request(*address, *answer))};
    };
}

NativeURLSessionRelaySocket::NativeURLSessionRelaySocket(const QNetworkRequest& request)
    : m_socket(QString(), QWebSocketProtocol::VersionLatest)
{
    // Both limits are needed, since one message may arrive in several frames.
    m_socket.setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
    m_socket.setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
    QObject::connect(&m_socket, &QWebSocket::connected, this, [this] {
        m_handshakeTimer.stop();
        m_open = true;
        m_upgradeStatus = 101;
        wake();
    });
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        m_messages.enqueue(text);
        wake();
    });
    // The payload is dropped, but an empty text takes its place in the queue, so receive() still
    // returns once for it, in order.
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this] {
        m_messages.enqueue(QString());
        wake();
    });
    QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        if (m_error.isEmpty())
            m_error = m_socket.errorString();
        if (!m_open && !m_upgradeStatus)
            m_upgradeStatus = statusInHandshakeError(m_error);
        // A refused handshake may never report a disconnection.
        if (!m_open)
            ended();
        wake();
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, this, [this] { ended(); });
    m_handshakeTimer.setSingleShot(true);
    QObject::connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        // Set before abort(), because the error handler keeps a text that is already there and
        // signals from the abort may reach it.
        m_error = u"The relay's handshake timed out."_s;
        m_socket.abort();
        ended();
    });
    // Started before open(): if opening failed at once, ended() would stop the timer, while one
    // started afterwards would fire on an ended socket.
    m_handshakeTimer.start(handshakeTimeoutMs);
    m_socket.open(request);
}

NativeURLSessionRelaySocket::~NativeURLSessionRelaySocket()
{
    // Disconnected first, since abort() can emit signals whose handlers would run on an object
    // being destroyed.
    m_socket.disconnect(this);
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

void NativeURLSessionRelaySocket::wake()
{
    // One queued pass serves many changes: until it runs, further calls return here.
    if (m_waking || m_waiting.empty())
        return;
    m_waking = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before resuming, so a change made by a resumed coroutine can queue another
            // pass.
            m_waking = false;
            // Taken out whole, because a resumed coroutine may wait again and append to m_waiting
            // during the loop.
            const auto waiting = std::exchange(m_waiting, {});
            for (const auto handle : waiting)
                handle.resume();
        },
        Qt::QueuedConnection);
}

// Runs once, however many of the error, timeout, disconnect and close paths reach it. After a
// close asked for by this side no code is stored, so failure() reports a transport error.
void NativeURLSessionRelaySocket::ended()
{
    if (m_ended)
        return;
    m_ended = true;
    m_handshakeTimer.stop();
    // Only a connection that was open can have been closed with a code.
    if (m_open && !m_closed && m_socket.closeCode() != 0)
        m_closeCode = int(m_socket.closeCode());
    wake();
}

NativeRelaySocketError NativeURLSessionRelaySocket::failure() const
{
    if (m_closeCode)
        return NativeRelayClosed{*m_closeCode};
    return NativeRelayTransportError{m_error.isEmpty() ? u"The relay's connection ended."_s : m_error};
}

QCoro::Task<std::expected<void, NativeRelaySocketError>> NativeURLSessionRelaySocket::send(QString text)
{
    // A loop, because wake() resumes all waiters for any change, not just the one awaited.
    while (!m_open && !m_ended)
        co_await changed();
    // m_open stays true after the connection ends, and after close() the disconnection may still
    // be on its way, so both other flags are tested.
    if (m_ended || m_closed)
        co_return std::unexpected(failure());
    if (m_socket.sendTextMessage(text) < 0)
        co_return std::unexpected(NativeRelaySocketError(NativeRelayTransportError{m_socket.errorString()}));
    co_return {};
}

QCoro::Task<std::expected<QString, NativeRelaySocketError>> NativeURLSessionRelaySocket::receive()
{
    while (m_messages.isEmpty() && !m_ended)
        co_await changed();
    // Messages that came before the end are handed out first; the failure follows once the queue
    // is empty.
    if (!m_messages.isEmpty())
        co_return m_messages.dequeue();
    co_return std::unexpected(failure());
}

void NativeURLSessionRelaySocket::close(int code)
{
    if (m_closed)
        return;
    m_closed = true;
    m_handshakeTimer.stop();
    if (m_open) {
        m_socket.close(QWebSocketProtocol::CloseCode(code));
    } else {
        // Without an open connection there is no close handshake, so the code goes unused and
        // ended() is called here instead of waiting for a signal.
        m_socket.abort();
        ended();
    }
}

std::optional<int> NativeURLSessionRelaySocket::statusInHandshakeError(const QString& errorText)
{
    // For example, "status code: 403" gives 403, and a text without three digits there gives
    // nothing.
    static const QRegularExpression status(u"status code: (\\d{3})"_s);
    const QRegularExpressionMatch match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}
