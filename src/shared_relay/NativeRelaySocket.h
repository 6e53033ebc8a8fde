#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

// The other side closed the connection with this websocket close code.
struct NativeRelayClosed {
    int code = 0;
    friend bool operator==(const NativeRelayClosed&, const NativeRelayClosed&) = default;
};

// The connection failed without a close code: the transport's own words.
struct NativeRelayTransportError {
    QString message;
    friend bool operator==(const NativeRelayTransportError&, const NativeRelayTransportError&) = default;
};

using NativeRelaySocketError = std::variant<NativeRelayClosed, NativeRelayTransportError>;

// One text websocket connection to the relay, its handshake already under way when it is handed over.
// Used on the main thread.
class NativeRelaySocket {
public:
    virtual ~NativeRelaySocket() = default;

    // Sends one text message; completes once it is on its way (the first send waits for the upgrade and
    // fails when the upgrade is refused).
    virtual QCoro::Task<std::expected<void, NativeRelaySocketError>> send(QString text) = 0;
    // The next message's text (a data message gives the empty string). A connection that ended with a
    // close code fails with NativeRelayClosed.
    virtual QCoro::Task<std::expected<QString, NativeRelaySocketError>> receive() = 0;
    // Closes with this code; only the first call counts.
    virtual void close(int code) = 0;
    // The HTTP status of the upgrade answer; nothing when no answer came.
    virtual std::optional<int> upgradeStatus() const = 0;
    // The close code the connection ended with; nothing while open or when none was received.
    virtual std::optional<int> closeCode() const = 0;
};
