#pragma once

#include "automerge/AutomergeError.h"
#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergeValue.h"
#include "platform/JSONValue.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/model/SharedModelError.h"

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

// An Automerge layer result as the shared model's own.
template <typename T>
SharedResult<T> lift(std::expected<T, AutomergeError>&& result)
{
    if (!result)
        return std::unexpected(SharedModelError(result.error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

// A model value as the JSON its canonical file form holds.
template <typename Writable>
SharedResult<JSONValue> canonicalJSON(const Writable& writable)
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
