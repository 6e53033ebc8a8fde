#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// A stretch [from, to) of a line's text, in UTF-16 code units, written by one author; no user when the
// writer's actor has no verified claim.
struct NativeAuthorRun {
    qint64 from = 0;
    qint64 to = 0;
    std::optional<QString> userId;

    // {"from", "to", "userId"}; "userId" left out when absent.
    JSONObject toJson() const;
    // None unless "from" and "to" are whole numbers; a missing or null "userId" reads as absent.
    static std::optional<NativeAuthorRun> fromJson(const JSONValue& value);

    friend bool operator==(const NativeAuthorRun&, const NativeAuthorRun&) = default;
};
