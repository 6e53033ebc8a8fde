#pragma once

#include "errors/NativeCloudError.h"

#include <QString>

#include <optional>

// A failed service call: what went wrong, with the support code the service gave the request, the
// HTTP status of its answer and, when the answer carried one, the seconds its "Retry-After" asked to
// wait before the call is tried again.
struct NativeAPIFailure {
    NativeCloudError error;
    std::optional<QString> supportCode;
    std::optional<int> status;
    std::optional<double> retryAfter = std::nullopt;

    // The user-facing text; always present.
    QString errorDescription() const { return error.errorDescription(); }

    friend bool operator==(const NativeAPIFailure&, const NativeAPIFailure&) = default;
};
