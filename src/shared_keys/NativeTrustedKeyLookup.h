#pragma once

#include "shared_keys/NativeMemberPublicKey.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// The identity public keys this writer has trusted, newest or not, by user id and key id.
class NativeTrustedKeyLookup {
public:
    virtual ~NativeTrustedKeyLookup() = default;

    // The public key, or none when that user's key id was never trusted here. Safe from any thread that
    // runs an event loop.
    virtual QCoro::Task<std::expected<std::optional<NativeMemberPublicKey>, NativeAnyError>>
    trustedKey(QString userId, QString keyId) = 0;
};
