/*
 * Reads typed fields out of a parsed JSON object and tells why when it can't. The typed reads pair
 * a small converter with the kind they expect and pass both to requiredField() or optionalField().
 * These look the key up through present(), so null counts as absent: the first then answers
 * Missing, the second an empty optional. A converter that gives nothing becomes WrongType in both.
 */
#include "platform/JsonFields.h"

#include "platform/JsonReader.h"

#include <cmath>

namespace JsonFields {

namespace {

using Kind = JsonFieldError::Kind;
using Expected = JsonFieldError::Expected;

std::unexpected<JsonFieldError> missing(const QString& key, Expected expected)
{
    return std::unexpected(JsonFieldError{Kind::Missing, key, expected});
}

std::unexpected<JsonFieldError> wrongType(const QString& key, Expected expected)
{
    return std::unexpected(JsonFieldError{Kind::WrongType, key, expected});
}

// Each reads one value as its kind, or gives nothing for another kind.
std::optional<QString> asString(const JSONValue& value)
{
    const QString* s = value.as<QString>();
    return s ? std::optional<QString>(*s) : std::nullopt;
}

std::optional<double> asNumber(const JSONValue& value)
{
    const double* d = value.as<double>();
    return d ? std::optional<double>(*d) : std::nullopt;
}

std::optional<bool> asBoolean(const JSONValue& value)
{
    const bool* b = value.as<bool>();
    return b ? std::optional<bool>(*b) : std::nullopt;
}

// An integer is read from the value's double and must pass whole(), so 5.0 is taken as 5.
std::optional<qint64> asInteger(const JSONValue& value, IntegerRange range)
{
    const double* d = value.as<double>();
    return d ? whole(*d, range) : std::nullopt;
}

template<typename T> std::optional<const T*> asPointer(const JSONValue& value)
{
    const T* p = value.as<T>();
    return p ? std::optional<const T*>(p) : std::nullopt;
}

// The type inside the optional that a converter returns, so the field templates can derive their
// result type from the converter alone.
template<typename Read> using ReadType = typename std::invoke_result_t<Read, const JSONValue&>::value_type;

// `read` must return an optional that is empty for a value of another kind; that emptiness is the
// sole sign of WrongType.
template<typename Read>
Result<ReadType<Read>> requiredField(const JSONObject& object, const QString& key, Expected expected, Read read)
{
    const JSONValue* value = present(object, key);
    if (!value)
        return missing(key, expected);
    auto read_ = read(*value);
    if (!read_)
        return wrongType(key, expected);
    return std::move(*read_);
}

template<typename Read>
Result<std::optional<ReadType<Read>>> optionalField(const JSONObject& object, const QString& key, Expected expected,
                                                    Read read)
{
    const JSONValue* value = present(object, key);
    if (!value)
        return std::optional<ReadType<Read>>();
    // A present value of another kind is still an error, not an empty result: {"n": "x"} read as
    // an optional integer gives WrongType.
    auto read_ = read(*value);
    if (!read_)
        return wrongType(key, expected);
    return read_;
}

} // namespace

// Both bounds are included, and NaN and the infinities are refused first. With a range of 0 to
// 255, 3.0 gives 3, while 3.5 and 256 give nothing.
std::optional<qint64> whole(double value, IntegerRange range)
{
    if (!std::isfinite(value) || std::trunc(value) != value || value < range.lowest || value > range.highest)
        return std::nullopt;
    return qint64(value);
}

// The reason for a failure is dropped: bytes that are not JSON and a valid document with another
// top level, such as [1], both give nothing. The members are moved out of the local document.
std::optional<JSONObject> parsedObject(QByteArrayView bytes)
{
    auto document = JsonReader::read(bytes);
    if (!document)
        return std::nullopt;
    if (JSONObject* members = document->as<JSONObject>())
        return std::move(*members);
    return std::nullopt;
}

// The pointer reaches into `object`, so use it only while that object lives unchanged. A null
// member is found like any other.
const JSONValue* find(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    return it == object.cend() ? nullptr : &it.value();
}

// Treats {"a": null} like {}; find() and member() keep the two apart.
const JSONValue* present(const JSONObject& object, const QString& key)
{
    const JSONValue* value = find(object, key);
    return value && !value->isNull() ? value : nullptr;
}

// Gives a copy instead of a pointer. A null member yields a filled optional that holds null, an
// absent one an empty optional.
std::optional<JSONValue> member(const JSONObject& object, const QString& key)
{
    const JSONValue* value = find(object, key);
    return value ? std::optional<JSONValue>(*value) : std::nullopt;
}

Result<QString> string(const JSONObject& object, const QString& key)
{
    return requiredField(object, key, Expected::String, asString);
}

Result<std::optional<QString>> optionalString(const JSONObject& object, const QString& key)
{
    return optionalField(object, key, Expected::String, asString);
}

Result<qint64> integer(const JSONObject& object, const QString& key, IntegerRange range)
{
    return requiredField(object, key, Expected::Integer, [range](const JSONValue& v) { return asInteger(v, range); });
}

Result<std::optional<qint64>> optionalInteger(const JSONObject& object, const QString& key, IntegerRange range)
{
    return optionalField(object, key, Expected::Integer, [range](const JSONValue& v) { return asInteger(v, range); });
}

Result<double> number(const JSONObject& object, const QString& key)
{
    return requiredField(object, key, Expected::Number, asNumber);
}

Result<std::optional<double>> optionalNumber(const JSONObject& object, const QString& key)
{
    return optionalField(object, key, Expected::Number, asNumber);
}

Result<bool> boolean(const JSONObject& object, const QString& key)
{
    return requiredField(object, key, Expected::Boolean, asBoolean);
}

Result<std::optional<bool>> optionalBoolean(const JSONObject& object, const QString& key)
{
    return optionalField(object, key, Expected::Boolean, asBoolean);
}

// Gives a pointer to the array within `object`, not a copy, so the caller must keep `object` alive
// and unchanged while using it.
Result<const JSONArray*> array(const JSONObject& object, const QString& key)
{
    return requiredField(object, key, Expected::Array, asPointer<JSONArray>);
}

Result<const JSONArray*> optionalArray(const JSONObject& object, const QString& key)
{
    auto array = optionalField(object, key, Expected::Array, asPointer<JSONArray>);
    if (!array)
        return std::unexpected(array.error());
    // An absent or null field becomes a null pointer here, so callers must test the pointer even
    // on success.
    return array->value_or(nullptr);
}

// The pointer follows the same lifetime rule as the one from array().
Result<const JSONObject*> object(const JSONObject& object, const QString& key)
{
    return requiredField(object, key, Expected::Object, asPointer<JSONObject>);
}

Result<QStringList> strings(const JSONObject& object, const QString& key)
{
    const auto read = [](const JSONValue& value) -> std::optional<QStringList> {
        const JSONArray* items = value.as<JSONArray>();
        if (!items)
            return std::nullopt;
        QStringList out;
        out.reserve(items->size());
        for (const JSONValue& item : *items) {
            const QString* s = item.as<QString>();
            // One item of another kind rejects the whole list, and the error names the field, not
            // the item: ["a", 1] gives WrongType. An empty array gives an empty list.
            if (!s)
                return std::nullopt;
            out.append(*s);
        }
        return out;
    };
    return requiredField(object, key, Expected::Strings, read);
}

Result<QList<qint64>> integers(const JSONObject& object, const QString& key, IntegerRange range)
{
    const auto read = [range](const JSONValue& value) -> std::optional<QList<qint64>> {
        const JSONArray* items = value.as<JSONArray>();
        if (!items)
            return std::nullopt;
        QList<qint64> out;
        out.reserve(items->size());
        for (const JSONValue& item : *items) {
            // The range holds for each item, so [1, 300] read with 0 to 255 fails as a whole.
            const auto n = asInteger(item, range);
            if (!n)
                return std::nullopt;
            out.append(*n);
        }
        return out;
    };
    return requiredField(object, key, Expected::Integers, read);
}

} // namespace JsonFields
