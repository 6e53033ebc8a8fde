/*
 * Sorts an error into one analytics category by running tests in a fixed order, where the first
 * match wins. Cancellation comes first, then the concrete error types, then the HTTP status, then
 * the kind of cloud error, with `unknown` at the end. A test that finds no category falls through
 * to the next, so moving one changes the result for errors that satisfy several.
 */
#include "service/NativeAnalyticsFailureOf.h"

#include "crypto/E2EEError.h"
#include "platform/NativePasskeyAuthorizing.h"
#include "errors/NativeAnyError.h"
#include "service/encryption/NativeEncryptionMigration.h"

NativeAnalyticsFailure NativeAnalyticsFailureOf::from(const NativeAnyError& error)
{
    using F = NativeAnalyticsFailure;
    if (error.isCancellation())
        return F::canceled;
    // NativeCloudAPIClient::send() reports an expired transfer time-out as TimeoutError, which
    // becomes `timeout` here; every other URL error counts as `network`.
    if (const NativeURLError* url = error.as<NativeURLError>())
        return url->code == QNetworkReply::TimeoutError ? F::timeout : F::network;
    if (const NativePasskeyError* passkey = error.as<NativePasskeyError>()) {
        switch (passkey->value()) {
        case NativePasskeyError::Case::unavailable:
        case NativePasskeyError::Case::prfUnsupported:
            return F::unsupported;
        case NativePasskeyError::Case::canceled:
            return F::canceled;
        case NativePasskeyError::Case::failed:
            return F::unknown;
        }
    }
    if (error.as<E2EEError>())
        return F::wrongKey;
    if (const auto* migration = error.as<NativeEncryptionMigration::Failure>()) {
        using Kind = NativeEncryptionMigration::Failure::Kind;
        // Other kinds of migration failure go on to the status and cloud checks below.
        if (migration->kind == Kind::readBack || migration->kind == Kind::checkFailed)
            return F::mismatch;
    }
    if (const std::optional<int> status = error.httpStatus()) {
        switch (*status) {
        case 400:
        case 413:
        case 422:
            return F::validation;
        case 429:
            return F::limit;
        case 408:
        case 504:
            return F::timeout;
        case 410:
            return F::expired;
        default:
            // A status without a category is left to the cloud error: 404 matches no case and is
            // below 500, so a notFound kind then gives `expired`, while 503 ends here as `server`.
            if (*status >= 500 && *status <= 599)
                return F::server;
        }
    }
    if (const std::optional<NativeCloudError> cloud = error.cloudError()) {
        using Kind = NativeCloudError::Kind;
        switch (cloud->kind()) {
        case Kind::credential:
            return F::storage;
        case Kind::conflict:
            return F::conflict;
        case Kind::notFound:
            return F::expired;
        case Kind::listenAndAnalysisOff:
        case Kind::listenAndAnalysisOffShared:
        case Kind::unauthorized:
            return F::configuration;
        case Kind::invalidResponse:
            return F::server;
        case Kind::updateRequired:
            return F::updateRequired;
        case Kind::message:
            break;
        }
    }
    return F::unknown;
}
