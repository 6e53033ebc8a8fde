#pragma once

#include "service/NativeCloudAPIClient.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The service's answer to an uploaded diagnostics report.
struct NativeDiagnosticsReceipt {
    QString reportId;
    std::optional<QString> expiresAt; // as received; nothing reads it

    // A JSON object with a text "reportId" and, if any, a text "expiresAt"; nothing otherwise.
    static std::optional<NativeDiagnosticsReceipt> decoded(QByteArrayView body);

    friend bool operator==(const NativeDiagnosticsReceipt&, const NativeDiagnosticsReceipt&) = default;
};

// POST "/api/diagnostics" with the session token and the report's bytes as the body, through the
// service client's checks and support log.
QCoro::Task<NativeCloudResult<NativeDiagnosticsReceipt>> sendDiagnostics(NativeCloudAPIClient client, QByteArray body,
                                                                         QString token);
