/*
 * Sorts an error into one short category word, from the most specific evidence to the least:
 * cancellation, transport error, kind of cloud error, then HTTP status.
 */
#include "analysis/NativeAnalysisFailure.h"

#include "service/NativeAnyError.h"

using namespace Qt::StringLiterals;

namespace NativeAnalysisFailure {

QString category(const NativeAnyError& error)
{
    if (error.isCancellation())
        return u"canceled"_s;
    // Cancellations recognised above are already gone, so an operation still reported as canceled
    // here counts as a timeout.
    if (const NativeURLError* transport = error.as<NativeURLError>())
        return transport->code == QNetworkReply::TimeoutError || transport->code == QNetworkReply::OperationCanceledError
                   ? u"timeout"_s
                   : u"network"_s;
    const std::optional<NativeCloudError> cloud = error.cloudError();
    if (!cloud)
        return u"unknown"_s;
    switch (cloud->kind()) {
    case NativeCloudError::Kind::conflict: return u"conflict"_s;
    case NativeCloudError::Kind::updateRequired: return u"update_required"_s;
    case NativeCloudError::Kind::unauthorized:
    case NativeCloudError::Kind::credential: return u"configuration"_s;
    case NativeCloudError::Kind::invalidResponse: return u"server"_s;
    default: break;
    }
    // Reached only by kinds the switch doesn't name: 429 gives "limit", 503 "server" and 404
    // "unknown".
    const std::optional<int> status = error.httpStatus();
    if (status == 429)
        return u"limit"_s;
    if (status && *status >= 500)
        return u"server"_s;
    return u"unknown"_s;
}

} // namespace NativeAnalysisFailure
