#pragma once

#include "service/NativeAccessState.h"
#include "errors/NativeAnyError.h"
#include "service/DeviceCodeResponse.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>

// The service calls of browser sign-in and sign-out, as the account controller makes them. The
// service client answers them (NativeCloudAccessAPI); all run on the main thread.
class NativeAccessAPI {
public:
    template<typename T> using Result = std::expected<T, NativeAnyError>;

    virtual ~NativeAccessAPI() = default;
    // A validated device code.
    virtual QCoro::Task<Result<DeviceCodeResponse>> startDeviceAuthorization() = 0;
    virtual QCoro::Task<Result<DeviceTokenResponse>> pollDeviceAuthorization(QString deviceCode) = 0;
    // The account of `token`: GET "/api/account/me"; NativeCloudError::unauthorized once it is revoked.
    virtual QCoro::Task<Result<NativeSignedInAccount>> accountIdentity(QString token) = 0;
    // Ends the session of `token` at the service.
    virtual QCoro::Task<Result<void>> signOut(QString token) = 0;
};
