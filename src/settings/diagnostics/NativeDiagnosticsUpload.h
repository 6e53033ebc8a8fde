#pragma once

#include "service/NativeCloudAPIClient.h"
#include "settings/diagnostics/NativeDiagnosticsReceipt.h"

// POST "/api/diagnostics" with the session token and the report's bytes as the body, through the
// service client's checks and support log.
QCoro::Task<NativeCloudResult<NativeDiagnosticsReceipt>> sendDiagnostics(NativeCloudAPIClient client, QByteArray body,
                                                                         QString token);
