#pragma once

#include "crypto/E2EEError.h"
#include "crypto/E2EESafetyCode.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>

// Safety codes, computed once per pair of writers off the caller's thread and kept until sign-out; a
// request for a pair whose code is being computed waits for that computation.
class NativeSafetyCodeCache {
public:
    using Code = std::expected<QString, E2EEError>;
    using Compute = std::function<Code(const E2EESafetyCode::Party&, const E2EESafetyCode::Party&)>;

    struct Party {
        QString userId;
        QString keyId; // as listed; part of the cache key only
        QByteArray publicKey;

        friend bool operator==(const Party&, const Party&) = default;
    };

    // `compute` must give the same text for both orders of its parties; by default the real code.
    explicit NativeSafetyCodeCache(Compute compute = {});

    // Safe from any thread that runs an event loop.
    QCoro::Task<Code> code(Party first, Party second);
    // Forgets every code (at sign-out).
    void clear();

    // The code as display rows of four groups.
    static QStringList rows(const QString& code);
    // The order-free key of a pair.
    static QString cacheKey(const Party& first, const Party& second);

private:
    struct Running {
        quint64 number = 0;
        QFuture<Code> future;
    };

    Compute m_compute;
    QMutex m_mutex;
    QHash<QString, Running> m_codes;
    quint64 m_started = 0;
};
