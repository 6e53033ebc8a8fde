/*
 * Writes a scene change as a JSON object and reads one back from the same three keys. Reading is
 * all or nothing: an entry of the wrong type gives none instead of a shortened record, and other
 * keys are not looked at.
 */
#include "shared/authorship/NativeSceneChange.h"

#include "service/NativeCollaborationWire.h"

#include <limits>

using NativeCollaborationWire::field;
using NativeCollaborationWire::whole;

JSONObject NativeSceneChange::toJson() const
{
    JSONArray authorList;
    // An absent author keeps its place as null, so the array is as long as the list.
    for (const auto& author : authors)
        authorList.append(author ? JSONValue(*author) : JSONValue(nullptr));
    JSONArray ids;
    for (const qint64 id : elementIds)
        ids.append(id);
    JSONObject object{{QStringLiteral("authors"), authorList}, {QStringLiteral("elementIds"), ids}};
    if (sceneElementId)
        object.insert(QStringLiteral("sceneElementId"), *sceneElementId);
    return object;
}

std::optional<NativeSceneChange> NativeSceneChange::fromJson(const JSONValue& value)
{
    const auto* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const JSONValue* authorsValue = field(*object, QStringLiteral("authors"));
    const JSONValue* idsValue = field(*object, QStringLiteral("elementIds"));
    // A missing key and a value that is no array both leave a null pointer, so one check covers
    // them.
    const auto* authorList = authorsValue ? authorsValue->as<JSONArray>() : nullptr;
    const auto* ids = idsValue ? idsValue->as<JSONArray>() : nullptr;
    if (!authorList || !ids)
        return std::nullopt;
    // The lowest qint64 is passed as the bound, so that negative ids are not refused for their
    // sign.
    constexpr qint64 any = std::numeric_limits<qint64>::min();
    NativeSceneChange change;
    for (const JSONValue& author : *authorList) {
        if (author.isNull())
            change.authors.append(std::nullopt);
        else if (const auto* text = author.as<QString>())
            change.authors.append(*text);
        else
            return std::nullopt;
    }
    for (const JSONValue& id : *ids) {
        const auto number = whole(&id, any);
        if (!number)
            return std::nullopt;
        change.elementIds.append(*number);
    }
    const JSONValue* scene = field(*object, QStringLiteral("sceneElementId"));
    // A present value that is no whole number refuses the record; reading it as absent would turn
    // the change into one for the lines before the first heading.
    if (scene && !scene->isNull()) {
        const auto number = whole(scene, any);
        if (!number)
            return std::nullopt;
        change.sceneElementId = *number;
    }
    return change;
}
