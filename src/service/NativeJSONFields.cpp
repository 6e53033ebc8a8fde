/*
 * Parses an answer body into an object and then takes typed members out of it, refusing a wrong
 * kind instead of converting it. Failure is an empty optional, so callers must test each result
 * before use.
 */
#include "service/NativeJSONFields.h"

#include "platform/JsonReader.h"

#include <cmath>

namespace NativeJSONFields {

std::optional<JSONObject> object(QByteArrayView body)
{
    auto document = JsonReader::read(body);
    if (!document)
        return std::nullopt;
    if (auto* members = document->as<JSONObject>())
        return std::move(*members);
    return std::nullopt;
}

std::optional<QString> requiredText(const JSONObject& object, const QString& key)
{
    const auto member = object.constFind(key);
    if (member == object.cend() || !member->is<QString>())
        return std::nullopt;
    return *member->as<QString>();
}

std::optional<std::optional<QString>> optionalText(const JSONObject& object, const QString& key)
{
    const auto member = object.constFind(key);
    // This returns a filled outer optional around an empty inner one. Returning std::nullopt here
    // would instead report a member of the wrong kind.
    if (member == object.cend() || member->isNull())
        return std::optional<QString>();
    if (!member->is<QString>())
        return std::nullopt;
    return std::optional<QString>(*member->as<QString>());
}

std::optional<qint64> requiredInteger(const JSONObject& object, const QString& key)
{
    const auto member = object.constFind(key);
    if (member == object.cend() || !member->is<double>())
        return std::nullopt;
    const double number = *member->as<double>();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 0x1p63 || number < -0x1p63)
        return std::nullopt;
    return qint64(number);
}

} // namespace NativeJSONFields
