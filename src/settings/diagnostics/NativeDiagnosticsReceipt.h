#pragma once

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
