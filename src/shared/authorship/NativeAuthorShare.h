#pragma once

#include <QString>

#include <optional>

// How many UTF-16 code units of some lines one author wrote.
struct NativeAuthorShare {
    std::optional<QString> userId;
    qint64 units = 0;

    friend bool operator==(const NativeAuthorShare&, const NativeAuthorShare&) = default;
};
