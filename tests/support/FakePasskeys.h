#pragma once

// An authenticator a test drives: it can withhold the PRF (at registration only, or always), cancel or
// fail, and it records every ceremony. Its PRF is HMAC-free and deterministic: the output is the salt
// reversed, so a test can predict it and a different salt gives a different key.

#include "platform/NativePasskeyAuthorizing.h"

#include <QList>

#include <algorithm>
#include <optional>

class FakePasskeys final : public NativePasskeyAuthorizing {
public:
    enum class Prf {
        always,
        onlyOnAssertion,
        never
    };

    struct Ceremony {
        QString kind; // "register" or "authenticate"
        QString relyingParty;
        QString userId;
        QString userName;
        QByteArray salt;                           // register
        QHash<QByteArray, QByteArray> credentials; // authenticate
    };

    bool isAvailable(const QString&) const override { return available; }

    QCoro::Task<Result<NativePasskeyResult>> registerPasskey(QString relyingParty, QString userId, QString userName,
                                                             QByteArray salt) override
    {
        ceremonies.append({QStringLiteral("register"), relyingParty, userId, userName, salt, {}});
        if (failure)
            co_return std::unexpected(*failure);
        const QByteArray id = QByteArray("credential-") + QByteArray::number(++made);
        saltsByCredential.insert(id, salt);
        if (prf == Prf::always)
            co_return NativePasskeyResult{id, outputFor(salt)};
        co_return NativePasskeyResult{id, std::nullopt};
    }

    QCoro::Task<Result<NativePasskeyResult>> authenticate(QString relyingParty,
                                                          QHash<QByteArray, QByteArray> credentials) override
    {
        ceremonies.append({QStringLiteral("authenticate"), relyingParty, {}, {}, {}, credentials});
        if (failure)
            co_return std::unexpected(*failure);
        // The writer picks `chosen` when it is offered, else the first credential offered.
        QByteArray id = chosen && credentials.contains(*chosen) ? *chosen : QByteArray();
        if (id.isEmpty() && !credentials.isEmpty())
            id = credentials.keys().first();
        if (id.isEmpty())
            co_return std::unexpected(NativePasskeyError::Case::failed);
        if (prf == Prf::never)
            co_return std::unexpected(NativePasskeyError::Case::prfUnsupported);
        if (answerWithoutPrf)
            co_return NativePasskeyResult{id, std::nullopt};
        if (answerAs)
            co_return NativePasskeyResult{*answerAs, QByteArray(32, 'p')};
        co_return NativePasskeyResult{id, outputFor(credentials.value(id))};
    }

    static QByteArray outputFor(QByteArray salt)
    {
        std::reverse(salt.begin(), salt.end());
        return salt;
    }

    int count(const QString& kind) const
    {
        return int(std::count_if(ceremonies.begin(), ceremonies.end(),
                                 [&](const Ceremony& ceremony) { return ceremony.kind == kind; }));
    }

    bool available = true;
    Prf prf = Prf::always;
    bool answerWithoutPrf = false; // an assertion that comes back without PRF output
    std::optional<NativePasskeyError> failure;
    std::optional<QByteArray> chosen;
    std::optional<QByteArray> answerAs; // an assertion that names a credential nobody offered
    QHash<QByteArray, QByteArray> saltsByCredential;
    QList<Ceremony> ceremonies;
    int made = 0;
};
