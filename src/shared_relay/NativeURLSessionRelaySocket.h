#pragma once

#include "shared_relay/NativeSharedRelay.h"
#include "shared_relay/NativeRelaySocket.h"

#include <QNetworkRequest>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

// The relay's websocket over Qt's QWebSocket. The handshake starts when the socket is made; the first
// send waits for it. Main thread.
//
// Qt 6.4 gives no HTTP status for a refused upgrade: the status is read from the handshake error's text
// (pinned by tests against the reference service), and is absent when no answer came.
class NativeURLSessionRelaySocket final : public QObject, public NativeRelaySocket {
    Q_OBJECT
public:
    static constexpr qint64 maxMessageBytes = 4 * 1024 * 1024;
    static constexpr int handshakeTimeoutMs = 60'000;

    // The websocket address of a shared script ("ws" for an "http" base, else "wss"; the base's path,
    // query, fragment and user info replaced), or nothing for an id that is no shared script id.
    static std::optional<QUrl> url(const QUrl& baseURL, const QString& documentId);
    // The handshake request: bearer token and API version, no cookies, no cache.
    static QNetworkRequest request(const QUrl& url, const QString& token);

    // A relay connector: forms the address (a NativeURLError with ProtocolUnknownError when there is
    // none), awaits the token (its failures pass through unchanged) and makes a socket.
    using TokenProvider = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;
    static NativeSharedRelay::Connector connector(QUrl baseURL, QString documentId, TokenProvider token);

    explicit NativeURLSessionRelaySocket(const QNetworkRequest& request);
    ~NativeURLSessionRelaySocket() override;

    QCoro::Task<std::expected<void, NativeRelaySocketError>> send(QString text) override;
    QCoro::Task<std::expected<QString, NativeRelaySocketError>> receive() override;
    void close(int code) override;
    std::optional<int> upgradeStatus() const override { return m_upgradeStatus; }
    std::optional<int> closeCode() const override { return m_closeCode; }

    // The status in a refused handshake's error text, when it names one.
    static std::optional<int> statusInHandshakeError(const QString& errorText);

private:
    // Coroutines waiting for the socket to change. They resume from the event loop, never inside one of
    // QWebSocket's own signals.
    struct Wait {
        NativeURLSessionRelaySocket& socket;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { socket.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait changed() { return Wait{*this}; }
    void wake();
    void ended();
    NativeRelaySocketError failure() const;

    QWebSocket m_socket;
    QTimer m_handshakeTimer;
    QQueue<QString> m_messages;
    bool m_open = false;
    bool m_ended = false;
    bool m_closed = false;
    std::optional<int> m_upgradeStatus;
    std::optional<int> m_closeCode;
    QString m_error;
    std::vector<std::coroutine_handle<>> m_waiting;
    bool m_waking = false;
};
