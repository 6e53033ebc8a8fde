#pragma once

#include "service/NativeAnyError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// The identity public keys this writer has trusted, newest or not, by user id and key id.
class NativeTrustedKeyLookup {
public:
    virtual ~NativeTrustedKeyLookup() = default;

    // The 32-byte public key, or none when that user's key id was never trusted here. Safe from any
    // thread that runs an event loop.
    virtual QCoro::Task<std::expected<std::optional<QByteArray>, NativeAnyError>> trustedKey(QString userId,
                                                                                               QString keyId) = 0;
};
