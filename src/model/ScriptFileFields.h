#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"
#include "platform/JsonFieldError.h"

#include <expected>
#include <optional>

// The known keys of one record of the script file, read by the platform's strict field rules (JsonFields:
// a required key must be present and not null, a present key must hold its kind, an optional key that is
// absent or null reads as nothing). Failures become ScriptFileError at the key's path in the file, such as
// "meta.title" or "stats.pages".
class ScriptFileFields {
public:
    template<typename T> using Result = std::expected<T, ScriptFileError>;

    ScriptFileFields(const JSONObject& object, QString path);

    // The object held by `value`, or a wrong-type error at `path`.
    static Result<ScriptFileFields> open(const JSONValue& value, const QString& path);

    const JSONObject& record() const { return *m_object; }
    const QString& path() const { return m_path; }
    QString pathOf(const QString& key) const;
    // The field's failure as the script file's error, at the field's path.
    ScriptFileError error(const JsonFieldError& error) const;

    // The value under `key`, null included; nullptr when absent.
    const JSONValue* find(const QString& key) const;

    Result<QString> string(const QString& key) const;
    Result<std::optional<QString>> optionalString(const QString& key) const;
    // Whole numbers within qint64.
    Result<qint64> integer(const QString& key) const;
    Result<std::optional<qint64>> optionalInteger(const QString& key) const;
    Result<bool> boolean(const QString& key) const;
    Result<std::optional<bool>> optionalBoolean(const QString& key) const;
    Result<const JSONArray*> array(const QString& key) const;
    Result<const JSONArray*> optionalArray(const QString& key) const; // nullptr when absent or null
    Result<const JSONObject*> object(const QString& key) const;

private:
    template<typename T> Result<T> mapped(std::expected<T, JsonFieldError> read) const;

    const JSONObject* m_object;
    QString m_path;
};

// Stores the value of a reader's result in `target`, or returns its error from the calling function.
#define QW_READ_OR_RETURN(target, expr)                                                                                \
    if (auto qwReadResult = (expr); qwReadResult)                                                                      \
        target = std::move(*qwReadResult);                                                                             \
    else                                                                                                               \
        return std::unexpected(qwReadResult.error())
