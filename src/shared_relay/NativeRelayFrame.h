#pragma once

#include "shared_relay/NativeRelayPeer.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

// One message of the relay: a JSON object whose "t" names its type. The service's frames are read
// strictly (anything malformed is no frame at all); the client's two are written in a fixed text. Sealed
// payloads ("ct") pass through as base64url text, never opened here.
class NativeRelayFrame {
public:
    // Sent by the client: its own sealed presence.
    struct ClientPresence {
        qint64 generation = 1;
        QString ct;
        friend bool operator==(const ClientPresence&, const ClientPresence&) = default;
    };
    // The service's greeting: this connection's id and the others already there.
    struct Hello {
        QString conn;
        QList<NativeRelayPeer> peers;
        friend bool operator==(const Hello&, const Hello&) = default;
    };
    struct Joined {
        QString conn;
        QString userId;
        friend bool operator==(const Joined&, const Joined&) = default;
    };
    // Another connection's sealed presence.
    struct Presence {
        QString conn;
        QString userId;
        qint64 generation = 1;
        QString ct;
        friend bool operator==(const Presence&, const Presence&) = default;
    };
    struct Left {
        QString conn;
        friend bool operator==(const Left&, const Left&) = default;
    };
    // A logged change; without `ct` it only says that change `seq` exists.
    struct Change {
        qint64 seq = 1;
        QString authorId;
        qint64 generation = 1;
        std::optional<QString> ct;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Snapshot {
        qint64 revision = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    struct Rotated {
        qint64 generation = 1;
        friend bool operator==(const Rotated&, const Rotated&) = default;
    };
    // Sent by the client before it closes.
    struct Bye {
        friend bool operator==(const Bye&, const Bye&) = default;
    };
    struct Members {
        friend bool operator==(const Members&, const Members&) = default;
    };
    struct Revoked {
        friend bool operator==(const Revoked&, const Revoked&) = default;
    };

    using Value =
        std::variant<ClientPresence, Hello, Joined, Presence, Left, Change, Snapshot, Rotated, Bye, Members, Revoked>;

    enum class EncodeError {
        notAClientFrame
    };

    // Longest texts read, in UTF-16 code units; longer ones are dropped before any parsing.
    static constexpr qsizetype serverTextLimit = 262'144 + 1'024;
    static constexpr qsizetype clientTextLimit = 4'096 + 128;
    static constexpr qsizetype presenceCtLimit = 4'096;
    static constexpr qsizetype changeCtLimit = 262'144;
    static constexpr qsizetype peersLimit = 100;

    NativeRelayFrame() = default;
    template<typename T>
        requires std::is_constructible_v<Value, T>
    NativeRelayFrame(T&& value)
        : m_value(std::forward<T>(value))
    {}

    // The text of a client frame (ClientPresence or Bye); notAClientFrame for any other case and for a
    // presence that would not read back as itself (generation below 1 or past 2^53 - 1, a sealed text
    // empty, too long or outside the base64url alphabet).
    static std::expected<QString, EncodeError> encodeClient(const NativeRelayFrame& frame);
    // The service frame a received text holds, or nothing.
    static std::optional<NativeRelayFrame> decodeServer(const QString& text);

    const Value& value() const { return m_value; }
    template<typename T> bool is() const { return std::holds_alternative<T>(m_value); }
    template<typename T> const T* as() const { return std::get_if<T>(&m_value); }

    friend bool operator==(const NativeRelayFrame&, const NativeRelayFrame&) = default;

private:
    Value m_value = Bye{};
};
