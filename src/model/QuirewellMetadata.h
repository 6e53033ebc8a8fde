#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QString>

#include <expected>
#include <optional>

// The "meta" object of a script: its title, author and company, and the keys this program does not know.
class JsonWriter;

struct QuirewellMetadata {
    std::optional<QString> author;
    std::optional<QString> company;
    QString title;
    JSONObject unknownFields;

    // The strict reader of the script file.
    static std::expected<QuirewellMetadata, ScriptFileError> read(const JSONValue& value, const QString& path);

    // The lenient reader of metadata kept in shared scripts: never fails. A "title", "author" or
    // "company" that is not a text gives the default and stays among the unrecognised keys; a number that
    // is infinite or not a number is dropped.
    static QuirewellMetadata readLenient(const JSONObject& object);

    void write(JsonWriter& writer) const;

    friend bool operator==(const QuirewellMetadata& a, const QuirewellMetadata& b);
};
