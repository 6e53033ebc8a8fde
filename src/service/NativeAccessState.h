#pragma once

#include <QString>

#include <optional>

// What the account views show: the account controller's published state. Values compare equal when
// their cases and carried values are equal.
struct NativeAccessState {
    enum class Kind {
        connecting,
        account,
        failed,
        signedOut
    };

    Kind kind = Kind::signedOut;
    std::optional<QString> userCode; // connecting: absent until the service has issued it
    // connecting: the verification page that carries the code, once issued, for the writer to open on
    // any device where the browser could not be opened here; and whether it was.
    QString verificationURL;
    bool browserOpened = false;
    QString name;              // account
    QString email;             // account
    bool needsRefresh = false; // account: the held account is due for a refresh with the service
    QString message;           // failed

    static NativeAccessState connecting(std::optional<QString> userCode = std::nullopt, QString verificationURL = {},
                                        bool browserOpened = false)
    {
        NativeAccessState state;
        state.kind = Kind::connecting;
        state.userCode = std::move(userCode);
        state.verificationURL = std::move(verificationURL);
        state.browserOpened = browserOpened;
        return state;
    }
    static NativeAccessState account(QString name, QString email, bool needsRefresh)
    {
        NativeAccessState state;
        state.kind = Kind::account;
        state.name = std::move(name);
        state.email = std::move(email);
        state.needsRefresh = needsRefresh;
        return state;
    }
    static NativeAccessState failed(QString message)
    {
        NativeAccessState state;
        state.kind = Kind::failed;
        state.message = std::move(message);
        return state;
    }
    static NativeAccessState signedOut() { return {}; }

    friend bool operator==(const NativeAccessState&, const NativeAccessState&) = default;
};

// A message shown beside the account state.
struct NativeAccessNotice {
    enum class Kind {
        couldNotConnect, // an account stays shown, but signing in again or refreshing it failed
        signInAgain,     // an account is held, but its session token is missing or no longer accepted
    };

    Kind kind = Kind::signInAgain;
    QString message; // couldNotConnect

    static NativeAccessNotice couldNotConnect(QString message) { return {Kind::couldNotConnect, std::move(message)}; }
    static NativeAccessNotice signInAgain() { return {Kind::signInAgain, {}}; }

    friend bool operator==(const NativeAccessNotice&, const NativeAccessNotice&) = default;
};

// The identity of the signed-in account.
struct NativeSignedInAccount {
    QString userId;
    QString email;
    QString name;

    friend bool operator==(const NativeSignedInAccount&, const NativeSignedInAccount&) = default;
};
