#pragma once

#include "errors/NativeCloudError.h"

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

// The service's answer to a sign-in code request (RFC 8628). Every member is required; only the
// complete verification link is read.
struct DeviceCodeResponse {
    QString deviceCode;      // "device_code"
    qint64 expiresIn = 0;    // "expires_in", seconds
    qint64 interval = 0;     // "interval", seconds between polls
    QString userCode;        // "user_code"
    QString verificationURL; // "verification_uri_complete"

    static std::optional<DeviceCodeResponse> decoded(QByteArrayView body);

    // invalidResponse unless the answer is sane and its link leads to the service itself: same
    // host and scheme as `root` (port, path and query are not compared), no user name or password.
    std::expected<void, NativeCloudError> validate(const QUrl& root) const;

    friend bool operator==(const DeviceCodeResponse&, const DeviceCodeResponse&) = default;
};

// The answer to one poll; every member optional.
struct DeviceTokenResponse {
    std::optional<QString> accessToken;      // "access_token"
    std::optional<QString> error;            // "error"
    std::optional<QString> errorDescription; // "error_description"

    static std::optional<DeviceTokenResponse> decoded(QByteArrayView body);

    friend bool operator==(const DeviceTokenResponse&, const DeviceTokenResponse&) = default;
};
