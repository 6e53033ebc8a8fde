#include "listen/ListenJSON.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cmath>

namespace ListenJSON {

std::optional<JSONObject> object(const JSONValue& value)
{
    if (const auto* members = value.as<JSONObject>())
        return *members;
    return std::nullopt;
}

std::optional<JSONObject> object(QByteArrayView bytes)
{
    auto document = JsonReader::read(bytes);
    if (!document)
        return std::nullopt;
    return object(*document);
}

const JSONValue* member(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.cend() || found->isNull())
        return nullptr;
    return &*found;
}

std::optional<QString> text(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value || !value->is<QString>())
        return std::nullopt;
    return *value->as<QString>();
}

std::optional<std::optional<QString>> optionalText(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value)
        return std::optional<QString>();
    if (!value->is<QString>())
        return std::nullopt;
    return std::optional<QString>(*value->as<QString>());
}

namespace {

std::optional<qint64> whole(const JSONValue& value)
{
    if (!value.is<double>())
        return std::nullopt;
    const double number = *value.as<double>();
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 0x1p63 || number < -0x1p63)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<qint64> integer(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value)
        return std::nullopt;
    return whole(*value);
}

std::optional<std::optional<qint64>> optionalInteger(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value)
        return std::optional<qint64>();
    const std::optional<qint64> number = whole(*value);
    if (!number)
        return std::nullopt;
    return std::optional<qint64>(*number);
}

std::optional<double> seconds(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value || !value->is<double>())
        return std::nullopt;
    return *value->as<double>();
}

std::optional<bool> flag(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value || !value->is<bool>())
        return std::nullopt;
    return *value->as<bool>();
}

std::optional<JSONArray> array(const JSONObject& object, const QString& key)
{
    const JSONValue* value = member(object, key);
    if (!value || !value->is<JSONArray>())
        return std::nullopt;
    return *value->as<JSONArray>();
}

QByteArray compact(const JSONValue& value)
{
    return JsonWriter::write(value, JsonFormat{JsonFormat::Layout::Compact, false, false}).value_or(QByteArray());
}

} // namespace ListenJSON
