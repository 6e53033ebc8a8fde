/*
 * Adapts the service client to the access interface: the object owns one client by value, and the
 * overrides run their calls through it.
 */
#pragma once

#include "service/NativeAccessAPI.h"
#include "service/NativeCloudAPIClient.h"

// The account controller's service calls through the service client.
class NativeCloudAccessAPI final : public NativeAccessAPI {
public:
    explicit NativeCloudAccessAPI(NativeCloudAPIClient client)
        : m_client(std::move(client))
    {}

    // The reference points into this object, so it must not be kept beyond the object's lifetime.
    const NativeCloudAPIClient& client() const { return m_client; }

    QCoro::Task<Result<DeviceCodeResponse>> startDeviceAuthorization() override;
    QCoro::Task<Result<DeviceTokenResponse>> pollDeviceAuthorization(QString deviceCode) override;
    QCoro::Task<Result<NativeSignedInAccount>> accountIdentity(QString token) override;
    QCoro::Task<Result<void>> signOut(QString token) override;

private:
    NativeCloudAPIClient m_client;
};
