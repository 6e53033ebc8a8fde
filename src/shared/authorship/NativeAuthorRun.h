#pragma once

#include <QString>

#include <optional>

// One run of a line's text written by one author: [from, to) in the line's text; no user id when no
// author is found.
struct NativeAuthorRun {
    qint64 from = 0;
    qint64 to = 0;
    std::optional<QString> userId;

    friend bool operator==(const NativeAuthorRun&, const NativeAuthorRun&) = default;
};
