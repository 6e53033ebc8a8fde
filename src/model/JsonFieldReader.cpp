/*
 * Reads typed values out of one JSON object and turns every misfit into an error that carries the
 * key's path. A reader comes from open(), which first checks that the value is an object, or
 * straight from the constructor. Each typed getter looks its key up through find(), settles the
 * absent and null cases first, then tests the kind, and asks pathOf() for a path only when it has
 * an error to report. The reader copies no JSON: it points into the caller's object, which must
 * outlive it.
 */
#include "model/JsonFieldReader.h"

#include <cmath>

std::optional<qint64> wholeInteger(double value)
{
    // 2^63 is exact as a double; every whole double below it and at or above -2^63 fits.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because qint64 runs from -2^63 to 2^63 - 1: -2^63 itself passes, 2^63 does
    // not. The check must precede the cast, since converting an out-of-range double is undefined
    // behaviour. For example, 3.0 gives 3, while 3.5 gives nothing.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -limit || value >= limit)
        return std::nullopt;
    return qint64(value);
}

// Only the object's address is kept, so a temporary must not be passed for a reader that is used
// later.
JsonFieldReader::JsonFieldReader(const JSONObject& object, QString path)
    : m_object(&object), m_path(std::move(path))
{
}

JsonFieldReader::Result<JsonFieldReader> JsonFieldReader::open(const JSONValue& value, const QString& path)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::unexpected(ScriptFileError::wrongType(path, QStringLiteral("an object")));
    return JsonFieldReader(*object, path);
}

QString JsonFieldReader::pathOf(const QString& key) const
{
    // Under the path "beats" the key "id" becomes "beats.id"; an empty path, as at the root, gives
    // just "id".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

const JSONValue* JsonFieldReader::find(const QString& key) const
{
    auto it = m_object->constFind(key);
    return it == m_object->cend() ? nullptr : &it.value();
}

JsonFieldReader::Result<QString> JsonFieldReader::requiredString(const QString& key) const
{
    const JSONValue* value = find(key);
    // Null is tested before the kind, so it is reported as a missing key and not as a wrong type.
    // An empty string counts as present.
    if (!value || value->isNull())
        return std::unexpected(ScriptFileError::missingKey(pathOf(key)));
    if (const QString* s = value->as<QString>())
        return *s;
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("a string")));
}

JsonFieldReader::Result<std::optional<QString>> JsonFieldReader::optionalString(const QString& key) const
{
    const JSONValue* value = find(key);
    // Nothing here is a success that holds an empty optional, so callers have to test the result
    // and then the optional inside it.
    if (!value || value->isNull())
        return std::optional<QString>();
    if (const QString* s = value->as<QString>())
        return std::optional<QString>(*s);
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("a string")));
}

JsonFieldReader::Result<qint64> JsonFieldReader::requiredInteger(const QString& key) const
{
    auto value = optionalInteger(key);
    if (!value)
        return std::unexpected(value.error());
    // The outer test passed on a wrong-type error; this inner one turns an absent or null key into
    // a missing-key error.
    if (!*value)
        return std::unexpected(ScriptFileError::missingKey(pathOf(key)));
    return **value;
}

JsonFieldReader::Result<std::optional<qint64>> JsonFieldReader::optionalInteger(const QString& key) const
{
    const JSONValue* value = find(key);
    if (!value || value->isNull())
        return std::optional<qint64>();
    if (const double* d = value->as<double>()) {
        // A fraction or an out-of-range number falls through to the same wrong-type error as a
        // value of another kind.
        if (auto whole = wholeInteger(*d))
            return std::optional<qint64>(*whole);
    }
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("a 64-bit integer")));
}

JsonFieldReader::Result<std::optional<double>> JsonFieldReader::optionalNumber(const QString& key) const
{
    const JSONValue* value = find(key);
    if (!value || value->isNull())
        return std::optional<double>();
    // A non-finite number never comes out of JSON text; refusing it keeps the model writable.
    if (const double* d = value->as<double>(); d && std::isfinite(*d))
        return std::optional<double>(*d);
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("a number")));
}

JsonFieldReader::Result<std::optional<bool>> JsonFieldReader::optionalBool(const QString& key) const
{
    const JSONValue* value = find(key);
    if (!value || value->isNull())
        return std::optional<bool>();
    if (const bool* b = value->as<bool>())
        return std::optional<bool>(*b);
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("a boolean")));
}

JsonFieldReader::Result<const JSONArray*> JsonFieldReader::requiredArray(const QString& key) const
{
    auto array = optionalArray(key);
    // A failed result skips this test and is returned with its own error. A success therefore
    // never holds nullptr.
    if (array && !*array)
        return std::unexpected(ScriptFileError::missingKey(pathOf(key)));
    return array;
}

JsonFieldReader::Result<const JSONArray*> JsonFieldReader::optionalArray(const QString& key) const
{
    const JSONValue* value = find(key);
    if (!value || value->isNull())
        return static_cast<const JSONArray*>(nullptr);
    // An empty array gives a non-null pointer, which keeps it distinct from an absent key.
    if (const JSONArray* a = value->as<JSONArray>())
        return a;
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("an array")));
}

JsonFieldReader::Result<const JSONObject*> JsonFieldReader::requiredObject(const QString& key) const
{
    const JSONValue* value = find(key);
    if (!value || value->isNull())
        return std::unexpected(ScriptFileError::missingKey(pathOf(key)));
    if (const JSONObject* o = value->as<JSONObject>())
        return o;
    return std::unexpected(ScriptFileError::wrongType(pathOf(key), QStringLiteral("an object")));
}
