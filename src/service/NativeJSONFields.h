#pragma once

#include "platform/JSONValue.h"

#include <QByteArrayView>

#include <optional>

// Strict reading of service answers, member by member, the way a typed decoder reads them: a required
// member must be present, not null and of its kind; an optional one may be absent or null but not of
// another kind. Each helper gives nothing when its rule fails.
namespace NativeJSONFields {

// The body when it is a JSON object.
std::optional<JSONObject> object(QByteArrayView body);
std::optional<QString> requiredText(const JSONObject& object, const QString& key);
// Outer nothing: the member is of another kind. Inner nothing: absent or null.
std::optional<std::optional<QString>> optionalText(const JSONObject& object, const QString& key);
// A whole number within the 64-bit range: 3 and 3.0 pass, 3.5 does not.
std::optional<qint64> requiredInteger(const JSONObject& object, const QString& key);

} // namespace NativeJSONFields
