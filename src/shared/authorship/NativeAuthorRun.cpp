/*
 * Writes an author run to JSON and reads it back, refusing the whole run if a field has the wrong
 * kind.
 */
#include "shared/authorship/NativeAuthorRun.h"

#include "service/NativeCollaborationWire.h"

#include <limits>

using NativeCollaborationWire::field;
using NativeCollaborationWire::whole;

JSONObject NativeAuthorRun::toJson() const
{
    JSONObject object{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    if (userId)
        object.insert(QStringLiteral("userId"), *userId);
    return object;
}

std::optional<NativeAuthorRun> NativeAuthorRun::fromJson(const JSONValue& value)
{
    const auto* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    // Used as the floor for whole(), the smallest qint64 excludes no value.
    constexpr qint64 any = std::numeric_limits<qint64>::min();
    const auto from = whole(field(*object, QStringLiteral("from")), any);
    const auto to = whole(field(*object, QStringLiteral("to")), any);
    if (!from || !to)
        return std::nullopt;
    const JSONValue* user = field(*object, QStringLiteral("userId"));
    // A userId of another kind, such as a number, rejects the run instead of passing it off as one
    // without a known author.
    if (user && !user->isNull() && !user->is<QString>())
        return std::nullopt;
    const auto* text = user ? user->as<QString>() : nullptr;
    return NativeAuthorRun{*from, *to, text ? std::optional<QString>(*text) : std::nullopt};
}
