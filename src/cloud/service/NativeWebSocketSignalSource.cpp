/*
 * Runs one web socket per connect() call and reports it as a stream of live events. Opening arms a
 * time-out; once the socket is open, a first ping goes out, the stream reports itself connected
 * and a repeating timer takes over the pings and the silence check. Each received frame renews the
 * time last heard, which that check reads. Socket errors, closes and time-outs all meet in
 * finish(), which ends the stream once.
 */
#include "cloud/service/NativeWebSocketSignalSource.h"

#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

// One socket as a stream of events. The socket, its timers and every signal stay on the main thread.
class WebSocketStream final : public NativeLiveStream {
public:
    explicit WebSocketStream(NativeSharedClock& clock)
        : m_clock(clock)
        , m_heard(clock.now())
    {
        // Qt refuses a larger frame from its header and a larger message as its parts add up.
        m_socket.setMaxAllowedIncomingFrameSize(quint64(NativeWebSocketSignalSource::maxMessageBytes));
        m_socket.setMaxAllowedIncomingMessageSize(quint64(NativeWebSocketSignalSource::maxMessageBytes));
    }

    ~WebSocketStream() override
    {
        cancelTimers();
        // Disconnecting comes before closing, since close() may emit signals whose handlers would
        // otherwise run on a stream being destroyed.
        m_socket.disconnect(this);
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.close(QWebSocketProtocol::CloseCodeNormal);
    }

    void open(const QUrl& url, const QString& token)
    {
        QObject::connect(&m_socket, &QWebSocket::connected, this, [this] { opened(); });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            // Frames still in flight after the stream ended are no events.
            if (m_ended)
                return;
            // Counted before parsing, so a "pong" or an unreadable frame still proves the
            // connection alive.
            heard();
            if (std::optional<NativeLiveEvent> event = NativeLiveEvent::parse(text))
                Q_EMIT received(*event);
        });
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this] { heard(); });
        QObject::connect(&m_socket, &QWebSocket::disconnected, this, [this] {
            finish(m_socket.closeReason().isEmpty() ? u"The live-update socket closed."_s : m_socket.closeReason());
        });
        QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this] { finish(m_socket.errorString()); });

        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("X-Quirewell-API-Version", "4");
        // Armed before the socket opens, so the limit covers the whole opening until opened()
        // cancels it.
        m_opening = later(NativeWebSocketSignalSource::openingTimeout, [](WebSocketStream& stream) {
            stream.m_socket.abort();
            stream.finish(u"The live-update socket timed out."_s);
        });
        m_socket.open(request);
    }

    // Ends the stream with a failure once the consumer has had a chance to listen.
    void failSoon(const QString& failure)
    {
        // Emitting at once would be lost, as connect() has not yet returned the stream. The queued
        // call is dropped if the stream is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
    }

private:
    // The action is a plain function pointer, so it can capture nothing and gets the stream only
    // after the checks below. A timer that fires just as it is cancelled, or after the stream is
    // gone, therefore does nothing.
    std::shared_ptr<NativeScheduled> later(double seconds, void (*action)(WebSocketStream&))
    {
        QPointer<WebSocketStream> self(this);
        return m_clock.after(seconds, [self, action] {
            // Clock actions may fire on the clock's own thread; the socket lives on the main thread.
            MainThread::run([self, action] {
                if (self && !self->m_ended)
                    action(*self);
            });
        });
    }

    void opened()
    {
        if (m_ended)
            return;
        if (m_opening)
            m_opening->cancel();
        if (m_socket.sendTextMessage(u"ping"_s) < 0) {
            finish(u"The live-update socket could not send."_s);
            return;
        }
        // Silence is measured from here, not from construction, so a slow opening does not use up
        // the limit.
        heard();
        Q_EMIT received(NativeLiveEvent::connected());
        if (!m_ended)
            scheduleKeepAlive();
    }

    void scheduleKeepAlive()
    {
        m_keepAlive = later(NativeWebSocketSignalSource::pingInterval, [](WebSocketStream& stream) {
            // Checked only when a ping is due. If nothing arrives after the opening, the checks at
            // 30 s and 60 s pass and the one at about 90 s drops the socket.
            if (stream.m_heard.msecsTo(stream.m_clock.now())
                > qint64(NativeWebSocketSignalSource::silenceLimit * 1000)) {
                stream.m_socket.close(QWebSocketProtocol::CloseCodeGoingAway);
                stream.finish(u"The live-update socket went silent."_s);
                return;
            }
            // A failed ping is left to the silence check.
            stream.m_socket.sendTextMessage(u"ping"_s);
            // Each timer fires once and arms the next, so returning above ends the chain.
            stream.scheduleKeepAlive();
        });
    }

    void heard() { m_heard = m_clock.now(); }

    void cancelTimers()
    {
        // Either timer may be null: there is no keep-alive before the socket has opened, and
        // neither exists when no URL could be built.
        for (const auto& timer : {m_opening, m_keepAlive}) {
            if (timer)
                timer->cancel();
        }
    }

    void finish(const QString& failure)
    {
        if (m_ended)
            return;
        // Set before emitting, so a further error or disconnect is ignored and the first reason
        // stands.
        m_ended = true;
        cancelTimers();
        Q_EMIT ended(failure);
    }

    NativeSharedClock& m_clock;
    QWebSocket m_socket{QString(), QWebSocketProtocol::VersionLatest};
    QDateTime m_heard;
    bool m_ended = false;
    std::shared_ptr<NativeScheduled> m_opening;
    std::shared_ptr<NativeScheduled> m_keepAlive;
};

} // namespace

NativeWebSocketSignalSource::NativeWebSocketSignalSource(QUrl baseURL, NativeSharedClock& clock)
    : m_baseURL(std::move(baseURL))
    , m_clock(clock)
{}

std::optional<QUrl> NativeWebSocketSignalSource::liveURL() const
{
    // A relative URL can be valid yet have no host, so both are tested.
    if (!m_baseURL.isValid() || m_baseURL.host().isEmpty())
        return std::nullopt;
    // Working on a copy keeps the base's host and port; only the parts set below change.
    QUrl url = m_baseURL;
    url.setScheme(m_baseURL.scheme() == u"http"_s ? u"ws"_s : u"wss"_s);
    url.setPath(u"/api/sync/live"_s);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Always returns a stream, so callers learn of an unusable address through ended(), like any other
// failure.
std::unique_ptr<NativeLiveStream> NativeWebSocketSignalSource::connect(const QString& token)
{
    auto stream = std::make_unique<WebSocketStream>(m_clock);
    if (const std::optional<QUrl> url = liveURL())
        stream->open(*url, token);
    else
        stream->failSoon(u"The service's address has no live-update socket."_s);
    return stream;
}
