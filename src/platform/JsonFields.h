#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonFieldError.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <expected>
#include <optional>
#include <type_traits>

// Strict reading of the members of one JSON object, by the same rules for script files, service answers,
// stored settings and shared records:
// - A field read as required must be present, not null and of its kind; null counts as absent.
// - A field read as optional may be absent or null (both read as nothing) but not of another kind.
// - Every JSON number is a double, so 3 and 3.0 are one value. An integer field takes a finite whole number
//   within a range, by default every qint64; 3.5 is refused. A string never stands for a number, nor a
//   number for a boolean.
// A failure says whether the field was missing or of the wrong kind; callers that need only yes or no test
// a result as they would a std::optional, and an optional field's result holds an optional of its own.
namespace JsonFields {

template<typename T> using Result = std::expected<T, JsonFieldError>;

// The whole numbers an integer field takes, both ends included, as doubles.
struct IntegerRange {
    double lowest;
    double highest;

    // Every qint64: from -2^63 to the largest double below 2^63 (2^63 itself does not fit).
    static constexpr IntegerRange int64() { return {-0x1p63, 0x1p63 - 1024}; }
    // The integers a double holds exactly, and the only ones JavaScript counts as safe: |n| <= 2^53 - 1.
    static constexpr IntegerRange safe() { return {-(0x1p53 - 1), 0x1p53 - 1}; }
};

// The integer `value` holds when it is finite, whole and within `range`; -0 reads as 0.
std::optional<qint64> whole(double value, IntegerRange range = IntegerRange::int64());

// The object the bytes hold, when they are JSON text (JsonReader's rules) of an object.
std::optional<JSONObject> parsedObject(QByteArrayView bytes);

// The value under `key`, null included; nullptr when absent.
const JSONValue* find(const JSONObject& object, const QString& key);
// The value under `key`; nullptr when absent or null.
const JSONValue* present(const JSONObject& object, const QString& key);
// The value under `key` as a value of its own, null included; nothing when absent.
std::optional<JSONValue> member(const JSONObject& object, const QString& key);

Result<QString> string(const JSONObject& object, const QString& key);
Result<std::optional<QString>> optionalString(const JSONObject& object, const QString& key);
Result<qint64> integer(const JSONObject& object, const QString& key, IntegerRange range = IntegerRange::int64());
Result<std::optional<qint64>> optionalInteger(const JSONObject& object, const QString& key,
                                              IntegerRange range = IntegerRange::int64());
// Any number. JSON text holds finite ones only; a tree made in code may hold others, and they pass.
Result<double> number(const JSONObject& object, const QString& key);
Result<std::optional<double>> optionalNumber(const JSONObject& object, const QString& key);
Result<bool> boolean(const JSONObject& object, const QString& key);
Result<std::optional<bool>> optionalBoolean(const JSONObject& object, const QString& key);
// The array or object in place; an optional one is nullptr when absent or null.
Result<const JSONArray*> array(const JSONObject& object, const QString& key);
Result<const JSONArray*> optionalArray(const JSONObject& object, const QString& key);
Result<const JSONObject*> object(const JSONObject& object, const QString& key);
// An array whose every item is a string, or an integer within `range`.
Result<QStringList> strings(const JSONObject& object, const QString& key);
Result<QList<qint64>> integers(const JSONObject& object, const QString& key,
                               IntegerRange range = IntegerRange::int64());

// A record under `key`, read by `read`: a function from the value to a std::optional of the record, which
// is empty when the value is not that record. A refused record is a wrong-type error.
template<typename Read>
auto record(const JSONObject& object, const QString& key, Read&& read)
    -> Result<typename std::invoke_result_t<Read, const JSONValue&>::value_type>
{
    const JSONValue* value = present(object, key);
    if (!value)
        return std::unexpected(JsonFieldError{JsonFieldError::Kind::Missing, key, JsonFieldError::Expected::Record});
    auto read_ = read(*value);
    if (!read_)
        return std::unexpected(JsonFieldError{JsonFieldError::Kind::WrongType, key, JsonFieldError::Expected::Record});
    return std::move(*read_);
}

// The same for an optional record: nothing when absent or null.
template<typename Read>
auto optionalRecord(const JSONObject& object, const QString& key, Read&& read)
    -> Result<std::invoke_result_t<Read, const JSONValue&>>
{
    using Record = std::invoke_result_t<Read, const JSONValue&>;
    const JSONValue* value = present(object, key);
    if (!value)
        return Record();
    Record read_ = read(*value);
    if (!read_)
        return std::unexpected(JsonFieldError{JsonFieldError::Kind::WrongType, key, JsonFieldError::Expected::Record});
    return read_;
}

} // namespace JsonFields
