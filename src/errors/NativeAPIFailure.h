#pragma once

#include "errors/NativeCloudError.h"

#include <QString>

#include <optional>

// A failed service call: what went wrong, with the support code the service gave the request and
// the HTTP status of its answer.
struct NativeAPIFailure {
    NativeCloudError error;
    std::optional<QString> supportCode;
    std::optional<int> status;

    // The user-facing text; always present.
    QString errorDescription() const { return error.errorDescription(); }

    friend bool operator==(const NativeAPIFailure&, const NativeAPIFailure&) = default;
};
