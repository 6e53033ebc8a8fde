#pragma once

#include <QString>

#include <optional>

// One author's share of given lines, in text units.
struct NativeAuthorShare {
    std::optional<QString> userId;
    qint64 units = 0;

    friend bool operator==(const NativeAuthorShare&, const NativeAuthorShare&) = default;
};
