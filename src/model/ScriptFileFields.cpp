/*
 * Reads named fields of one JSON object and reports failures by their path in the file. Each typed
 * getter passes its key to the matching JsonFields function and hands the outcome to mapped(),
 * which lets a value through or turns the failure into a ScriptFileError by way of error(),
 * pathOf() and expectedText(). Only a pointer to the object is held, so the parsed JSON must
 * outlive this reader.
 */
#include "model/ScriptFileFields.h"

#include "platform/JsonFields.h"

namespace {

// The script file's words for each kind, in the details of its errors.
QString expectedText(JsonFieldError::Expected expected)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without words here.
    switch (expected) {
    case JsonFieldError::Expected::String:
        return QStringLiteral("a string");
    case JsonFieldError::Expected::Integer:
        return QStringLiteral("a 64-bit integer");
    case JsonFieldError::Expected::Number:
        return QStringLiteral("a number");
    case JsonFieldError::Expected::Boolean:
        return QStringLiteral("a boolean");
    case JsonFieldError::Expected::Array:
        return QStringLiteral("an array");
    case JsonFieldError::Expected::Object:
        return QStringLiteral("an object");
    case JsonFieldError::Expected::Strings:
        return QStringLiteral("an array of strings");
    case JsonFieldError::Expected::Integers:
        return QStringLiteral("an array of 64-bit integers");
    case JsonFieldError::Expected::Record:
        return QStringLiteral("a readable record");
    }
    return {};
}

} // namespace

ScriptFileFields::ScriptFileFields(const JSONObject& object, QString path)
    : m_object(&object)
    , m_path(std::move(path))
{}

ScriptFileFields::Result<ScriptFileFields> ScriptFileFields::open(const JSONValue& value, const QString& path)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::unexpected(ScriptFileError::wrongType(path, expectedText(JsonFieldError::Expected::Object)));
    return ScriptFileFields(*object, path);
}

QString ScriptFileFields::pathOf(const QString& key) const
{
    // At the top level the path is empty and the key stands alone; under "meta" the key "title"
    // gives "meta.title".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

ScriptFileError ScriptFileFields::error(const JsonFieldError& error) const
{
    // Only a missing key has an error kind of its own; any other failure becomes a wrong type,
    // worded by what the field expected.
    if (error.kind == JsonFieldError::Kind::Missing)
        return ScriptFileError::missingKey(pathOf(error.key));
    return ScriptFileError::wrongType(pathOf(error.key), expectedText(error.expected));
}

// A template can be defined here rather than in the header because it is private and the getters
// below are what instantiate it.
template<typename T> ScriptFileFields::Result<T> ScriptFileFields::mapped(std::expected<T, JsonFieldError> read) const
{
    if (!read)
        return std::unexpected(error(read.error()));
    // `read` was taken by value, so its content can be moved out instead of copied.
    return std::move(*read);
}

const JSONValue* ScriptFileFields::find(const QString& key) const
{
    return JsonFields::find(*m_object, key);
}

ScriptFileFields::Result<QString> ScriptFileFields::string(const QString& key) const
{
    return mapped(JsonFields::string(*m_object, key));
}

ScriptFileFields::Result<std::optional<QString>> ScriptFileFields::optionalString(const QString& key) const
{
    return mapped(JsonFields::optionalString(*m_object, key));
}

ScriptFileFields::Result<qint64> ScriptFileFields::integer(const QString& key) const
{
    return mapped(JsonFields::integer(*m_object, key));
}

ScriptFileFields::Result<std::optional<qint64>> ScriptFileFields::optionalInteger(const QString& key) const
{
    return mapped(JsonFields::optionalInteger(*m_object, key));
}

ScriptFileFields::Result<bool> ScriptFileFields::boolean(const QString& key) const
{
    return mapped(JsonFields::boolean(*m_object, key));
}

ScriptFileFields::Result<std::optional<bool>> ScriptFileFields::optionalBoolean(const QString& key) const
{
    return mapped(JsonFields::optionalBoolean(*m_object, key));
}

ScriptFileFields::Result<const JSONArray*> ScriptFileFields::array(const QString& key) const
{
    return mapped(JsonFields::array(*m_object, key));
}

// A null pointer is a successful result here, so a caller must test the pointer as well as the
// result before using it.
ScriptFileFields::Result<const JSONArray*> ScriptFileFields::optionalArray(const QString& key) const
{
    return mapped(JsonFields::optionalArray(*m_object, key));
}

ScriptFileFields::Result<const JSONObject*> ScriptFileFields::object(const QString& key) const
{
    return mapped(JsonFields::object(*m_object, key));
}
