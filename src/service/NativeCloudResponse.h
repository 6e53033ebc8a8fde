#pragma once

#include "reporting/support/NativeSupportCode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// One request to the service as the client builds it; sent by NativeCloudAPIClient::send().
struct NativeURLRequest {
    QUrl url;
    QByteArray method;
    int timeoutMs = 0;
    NativeSupportCode::HeaderList headers; // in the order set; one value per name
    QByteArray body;

    // The value of a header, its name compared without case.
    std::optional<QByteArray> value(QByteArrayView name) const;
    // Sets a header, replacing a value set before under the same name.
    void setValue(const QByteArray& name, const QByteArray& value);
};

// An HTTP answer: its status, headers as received and body.
struct NativeHTTPResponse {
    int status = 0;
    NativeSupportCode::HeaderList headers;
    QByteArray body;

    std::optional<QByteArray> value(QByteArrayView name) const;
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// The body of a failed answer: a machine-readable "code" and a message for people ("error"), both
// optional, other keys ignored. A member of another kind makes the body unreadable.
struct ErrorResponse {
    std::optional<QString> code;
    std::optional<QString> error;

    static std::optional<ErrorResponse> decoded(QByteArrayView body);

    friend bool operator==(const ErrorResponse&, const ErrorResponse&) = default;
};
