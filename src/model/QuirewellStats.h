#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <expected>

// The page and word counts of a script's elements, recomputed on every write. Keys other than its own
// are not kept.
class JsonWriter;

struct QuirewellStats {
    qint64 pages = 0;
    qint64 words = 0;

    static std::expected<QuirewellStats, ScriptFileError> read(const JSONValue& value, const QString& path);

    void write(JsonWriter& writer) const;

    friend bool operator==(const QuirewellStats&, const QuirewellStats&) = default;
};
