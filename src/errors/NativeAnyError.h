#pragma once

#include "errors/NativeCloudError.h"

#include <QNetworkReply>
#include <QString>

#include <any>
#include <optional>
#include <type_traits>
#include <typeinfo>

// A task that was cancelled: never a failure, never recorded.
struct NativeCancellationError {
    friend bool operator==(const NativeCancellationError&, const NativeCancellationError&) = default;
};

// A request that failed in transport, before any HTTP answer: the network layer's error code.
struct NativeURLError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;

    friend bool operator==(const NativeURLError&, const NativeURLError&) = default;
};

// Any error value, as the failure paths classify it and the support log names it. It holds a copy
// of the error with its type, so errors of families this file does not know (each subsystem's own)
// are still named after their type. Texts are not errors: a QString never converts to one, so a
// call such as record("shared_editor.edit_failed") reaches the overload that takes an error name.
class NativeAnyError {
public:
    template<typename E>
        requires(!std::is_same_v<std::remove_cvref_t<E>, NativeAnyError> && !std::is_convertible_v<E, QString>)
    NativeAnyError(E&& error)
        : m_value(std::forward<E>(error))
    {}

    // The held error when it is of type E, else null.
    template<typename E> const E* as() const { return std::any_cast<E>(&m_value); }
    const std::type_info& type() const { return m_value.type(); }

    // A cancelled task or a cancelled request; false for every service error.
    bool isCancellation() const;
    // The status of a NativeAPIFailure; absent for every other error.
    std::optional<int> httpStatus() const;
    // The error itself when it is a NativeCloudError, the inner error of a NativeAPIFailure.
    std::optional<NativeCloudError> cloudError() const;
    // The support code of a NativeAPIFailure; a bare NativeCloudError has none.
    std::optional<QString> supportCode() const;
    bool isCloudConflict() const;
    bool isCloudNotFound() const;

private:
    std::any m_value;
};
