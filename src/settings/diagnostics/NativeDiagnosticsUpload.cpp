/*
 * Builds the authorized upload request and returns the decoded receipt or the error.
 */
#include "settings/diagnostics/NativeDiagnosticsUpload.h"

using namespace Qt::StringLiterals;

// The parameters are taken by value so the coroutine owns them while suspended; the caller's model
// may be gone by then.
QCoro::Task<NativeCloudResult<NativeDiagnosticsReceipt>> sendDiagnostics(NativeCloudAPIClient client, QByteArray body,
                                                                         QString token)
{
    NativeURLRequest request = client.request(u"/api/diagnostics"_s, "POST");
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    request.body = std::move(body);
    auto sent = client.decodedResponse<NativeDiagnosticsReceipt>(std::move(request));
    co_return co_await sent;
}
