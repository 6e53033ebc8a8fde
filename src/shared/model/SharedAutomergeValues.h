#pragma once

#include "automerge/AutomergeError.h"
#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergeValue.h"
#include "platform/JSONValue.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/model/SharedModelError.h"

#include <cmath>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Small helpers the shared model's readers and writers share over the Automerge layer.
namespace SharedAutomergeValues {

// The id of the object a value holds, when it holds one of that type.
inline std::optional<AutomergeObjectId> objectOf(const std::optional<AutomergeValue>& value, AutomergeObjectType type)
{
    if (!value)
        return std::nullopt;
    if (const auto* object = std::get_if<AutomergeObject>(&*value); object && object->type == type)
        return object->id;
    return std::nullopt;
}

// A value as a whole number, whichever way the package typed it (ids written by other clients may come
// as unsigned or as doubles); nothing for anything else or a number outside 64 bits.
inline std::optional<qint64> wholeNumber(const std::optional<AutomergeValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<qint64>(&*value))
        return *i;
    if (const auto* u = std::get_if<quint64>(&*value); u && *u < (quint64(1) << 63))
        return qint64(*u);
    if (const auto* d = std::get_if<double>(&*value);
        d && std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
        return qint64(*d);
    return std::nullopt;
}

// An Automerge layer result as the shared model's own.
template<typename T> SharedResult<T> lift(std::expected<T, AutomergeError>&& result)
{
    if (!result)
        return std::unexpected(SharedModelError(result.error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

// A model value as the JSON its canonical file form holds.
template<typename Writable> SharedResult<JSONValue> canonicalJSON(const Writable& writable)
{
    JsonWriter writer(JsonFormat::canonical());
    writable.write(writer);
    auto bytes = writer.finish();
    if (!bytes)
        return std::unexpected(SharedModelError(bytes.error()));
    auto value = JsonReader::read(*bytes);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    return *value;
}

} // namespace SharedAutomergeValues
