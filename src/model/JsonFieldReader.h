#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <expected>
#include <optional>

// Reads the known keys of one JSON object strictly, for the record readers of the script file: a
// required key must be present and not null, and a present key must hold its kind. An optional key that
// is absent or null reads as nothing. Errors name the key's path in the file.
class JsonFieldReader {
public:
    template <typename T> using Result = std::expected<T, ScriptFileError>;

    JsonFieldReader(const JSONObject& object, QString path);

    // The object held by `value`, or a wrong-type error at `path`.
    static Result<JsonFieldReader> open(const JSONValue& value, const QString& path);

    const JSONObject& object() const { return *m_object; }
    const QString& path() const { return m_path; }
    QString pathOf(const QString& key) const;

    // The value under `key`, null included; nullptr when absent.
    const JSONValue* find(const QString& key) const;

    Result<QString> requiredString(const QString& key) const;
    Result<std::optional<QString>> optionalString(const QString& key) const;
    Result<qint64> requiredInteger(const QString& key) const;
    Result<std::optional<qint64>> optionalInteger(const QString& key) const;
    Result<std::optional<double>> optionalNumber(const QString& key) const;
    Result<std::optional<bool>> optionalBool(const QString& key) const;
    Result<const JSONArray*> requiredArray(const QString& key) const;
    Result<const JSONArray*> optionalArray(const QString& key) const; // nullptr when absent or null
    Result<const JSONObject*> requiredObject(const QString& key) const;

private:
    const JSONObject* m_object;
    QString m_path;
};

// Stores the value of a reader's result in `target`, or returns its error from the calling function.
#define QW_READ_OR_RETURN(target, expr)                                                                       \
    if (auto qwReadResult = (expr); qwReadResult)                                                              \
        target = std::move(*qwReadResult);                                                                     \
    else                                                                                                       \
        return std::unexpected(qwReadResult.error())

// The 64-bit integer a number holds when it is whole and in range; nothing for a fraction, an infinity,
// not-a-number or a number beyond the 64-bit range.
std::optional<qint64> wholeInteger(double value);
