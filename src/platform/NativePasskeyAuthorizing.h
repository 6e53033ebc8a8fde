#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

// What a passkey ceremony gives back: the credential that was created or used, and the first PRF output
// the authenticator evaluated over the caller's salt (absent after a registration that did not evaluate it).
struct NativePasskeyResult {
    QByteArray credentialId;
    std::optional<QByteArray> prfOutput;

    friend bool operator==(const NativePasskeyResult&, const NativePasskeyResult&) = default;
};

// Why a passkey ceremony gave nothing. A dismissed dialog is `canceled`, which callers never show.
class NativePasskeyError {
public:
    enum class Case {
        unavailable,
        prfUnsupported,
        canceled,
        failed
    };

    constexpr NativePasskeyError(Case value)
        : m_case(value)
    {}

    Case value() const { return m_case; }
    QString errorDescription() const;

    friend bool operator==(const NativePasskeyError&, const NativePasskeyError&) = default;

private:
    Case m_case;
};

// The way the encryption controller reaches passkeys, so tests can stand in an authenticator.
class NativePasskeyAuthorizing {
public:
    template<typename T> using Result = std::expected<T, NativePasskeyError>;

    virtual ~NativePasskeyAuthorizing() = default;

    // Whether passkeys can be used for the relying party here; no dialog, no side effects.
    virtual bool isAvailable(const QString& relyingParty) const = 0;
    // Creates a passkey for the account (user handle: UTF-8 of `userId`) asking for the PRF over `salt`.
    virtual QCoro::Task<Result<NativePasskeyResult>> registerPasskey(QString relyingParty, QString userId,
                                                                     QString userName, QByteArray salt) = 0;
    // Asserts one of the given passkeys (credential id to PRF salt); the result's PRF output was evaluated
    // over the salt of the credential used, and is always present on success.
    virtual QCoro::Task<Result<NativePasskeyResult>> authenticate(QString relyingParty,
                                                                  QHash<QByteArray, QByteArray> credentials) = 0;
};
