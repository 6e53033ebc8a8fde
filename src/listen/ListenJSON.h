#pragma once

#include "platform/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Member readers of the Listen JSON forms: a required member must be present, not null and of its kind;
// an optional one may be absent or null but not of another kind (outer nothing: the wrong kind).
namespace ListenJSON {

std::optional<JSONObject> object(const JSONValue& value);
std::optional<JSONObject> object(QByteArrayView bytes);

std::optional<QString> text(const JSONObject& object, const QString& key);
std::optional<std::optional<QString>> optionalText(const JSONObject& object, const QString& key);
// A whole number within the signed 64-bit range.
std::optional<qint64> integer(const JSONObject& object, const QString& key);
std::optional<std::optional<qint64>> optionalInteger(const JSONObject& object, const QString& key);
std::optional<double> seconds(const JSONObject& object, const QString& key);
std::optional<bool> flag(const JSONObject& object, const QString& key);
std::optional<JSONArray> array(const JSONObject& object, const QString& key);
const JSONValue* member(const JSONObject& object, const QString& key);

// Compact JSON bytes of a tree.
QByteArray compact(const JSONValue& value);

} // namespace ListenJSON
