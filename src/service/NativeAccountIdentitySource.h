#pragma once

#include "service/NativeAccessState.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// Where the account controller gets the identity of a session token, and where it keeps the identity of
// the last session for the next launch, so that launch shows the account without waiting for the network.
class NativeAccountIdentitySource {
public:
    virtual ~NativeAccountIdentitySource() = default;

    // The identity the service gives for `token`; NativeCloudError::unauthorized once the service no
    // longer accepts it. Main thread.
    virtual QCoro::Task<std::expected<NativeSignedInAccount, NativeAnyError>> identity(QString token) = 0;

    // The kept identity, or nothing. Blocks on the disk: the controller calls these three on its
    // credential queue, one at a time.
    virtual std::expected<std::optional<NativeSignedInAccount>, NativeAnyError> kept() = 0;
    virtual void keep(const NativeSignedInAccount& account) = 0;
    virtual void forget() = 0;

    // Whether the held identity is due to be checked with the service again. Any thread.
    virtual bool isDueForRefresh() const = 0;
};
