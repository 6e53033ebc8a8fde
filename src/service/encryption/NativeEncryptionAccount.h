#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// The writer's encryption account as the service keeps it: whether cloud scripts are end-to-end
// encrypted, the account key's id and check value, and the ways to unlock it. Key material is opaque
// text here; its callers decode and check it.
struct NativeEncryptionAccount {
    enum class State {
        none,
        migrating,
        encrypted
    };

    struct Method {
        enum class Kind {
            passkey,
            recoveryKey,
            iCloudKeychain
        };

        QString id;                          // "id"
        QString kindName;                    // "kind", as received
        std::optional<QString> label;        // "label"
        std::optional<QString> createdAt;    // "createdAt", not parsed
        std::optional<QString> credentialId; // "credentialId", a passkey's
        std::optional<QString> prfSalt;      // "prfSalt", a passkey's

        // The kind its exact text names; none for a kind this build doesn't know.
        std::optional<Kind> kind() const { return kindFrom(kindName); }

        // A method object; nothing when a required member is missing or any member is of another type.
        static std::optional<Method> read(const JSONValue& value);

        friend bool operator==(const Method&, const Method&) = default;
    };

    State state = State::none;       // "state"
    std::optional<QString> amkId;    // "amkId"
    std::optional<QString> amkCheck; // "amkCheck"
    QList<Method> methods;           // "methods"; absent or null is empty

    // The wire texts: "none", "migrating", "encrypted"; "passkey", "recovery-key", "icloud".
    static QString wireName(State state);
    static std::optional<State> stateFrom(const QString& text);
    static QString wireName(Method::Kind kind);
    static std::optional<Method::Kind> kindFrom(const QString& text);

    // An account object; nothing when "state" is missing or unknown, or any member is of another type.
    static std::optional<NativeEncryptionAccount> read(const JSONValue& value);

    friend bool operator==(const NativeEncryptionAccount&, const NativeEncryptionAccount&) = default;
};

// The account key wrapped for one unlock method.
struct NativeWrappedAccountKey {
    QString wrapped; // "wrapped"

    static std::optional<NativeWrappedAccountKey> read(const JSONValue& value);
    static std::optional<NativeWrappedAccountKey> decoded(QByteArrayView body);

    friend bool operator==(const NativeWrappedAccountKey&, const NativeWrappedAccountKey&) = default;
};
