/*
 * Answers the questions the failure paths ask of a held error by trying the few types that matter,
 * each with as<>(). That lookup matches the exact stored type, so an error of another family falls
 * through to false or nullopt. The conflict and not-found tests go through cloudError(), and so
 * hold for a bare cloud error and for one inside a NativeAPIFailure alike.
 */
#include "errors/NativeAnyError.h"

#include "errors/NativeAPIFailure.h"

bool NativeAnyError::isCancellation() const
{
    if (as<NativeCancellationError>())
        return true;
    if (const auto* url = as<NativeURLError>())
        return url->code == QNetworkReply::OperationCanceledError;
    return false;
}

std::optional<int> NativeAnyError::httpStatus() const
{
    if (const auto* failure = as<NativeAPIFailure>())
        return failure->status;
    return std::nullopt;
}

std::optional<NativeCloudError> NativeAnyError::cloudError() const
{
    if (const auto* cloud = as<NativeCloudError>())
        return *cloud;
    if (const auto* failure = as<NativeAPIFailure>())
        return failure->error;
    return std::nullopt;
}

std::optional<QString> NativeAnyError::supportCode() const
{
    if (const auto* failure = as<NativeAPIFailure>())
        return failure->supportCode;
    return std::nullopt;
}

bool NativeAnyError::isCloudConflict() const
{
    const auto cloud = cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::conflict;
}

bool NativeAnyError::isCloudNotFound() const
{
    const auto cloud = cloudError();
    return cloud && cloud->kind() == NativeCloudError::Kind::notFound;
}
