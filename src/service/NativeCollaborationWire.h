#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <optional>

// The value rules shared by every strict reader of collaboration answers. A value that breaks a rule
// gives nothing; the readers never say why. "Nothing" in: a null pointer stands for a missing key.
namespace NativeCollaborationWire {

// Largest integer a double carries exactly: 2^53 - 1.
inline constexpr double maxWhole = 9007199254740991.0;

// A finite JSON number without fraction, |n| <= 2^53 - 1 and n >= minimum; never true/false.
std::optional<qint64> whole(const JSONValue* value, qint64 minimum);
std::optional<QString> nonEmptyString(const JSONValue* value);
std::optional<bool> boolean(const JSONValue* value);
// A string already in Normalization Form C; the empty string passes.
std::optional<QString> userId(const JSONValue* value);
std::optional<QString> nonEmptyUserId(const JSONValue* value);

// A key that must be present, holding a string or null.
struct Nullable {
    enum class State {
        invalid,
        null,
        text
    };
    State state = State::invalid;
    QString text;

    bool isValid() const { return state != State::invalid; }
    // The string, or nothing for null.
    std::optional<QString> value() const { return state == State::text ? std::optional<QString>(text) : std::nullopt; }
};
Nullable nullableString(const JSONObject& object, const QString& key);

// The member of an object, or null when the key is missing.
inline const JSONValue* field(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    return it == object.constEnd() ? nullptr : &it.value();
}

inline const JSONObject* object(const JSONValue* value)
{
    return value ? value->as<JSONObject>() : nullptr;
}

inline const JSONArray* array(const JSONValue* value)
{
    return value ? value->as<JSONArray>() : nullptr;
}

inline std::optional<QString> string(const JSONValue* value)
{
    const QString* text = value ? value->as<QString>() : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}

} // namespace NativeCollaborationWire
