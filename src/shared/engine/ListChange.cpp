/*
 * Translates a patch into one insert, delete or put on the element list, pairing each map value
 * with the identity the lookup finds. A value that is no map stays as an empty item, which keeps
 * the positions aligned.
 */
#include "shared/engine/ListChange.h"

namespace {

// An inserted or put value as an item: a map with its identity, none for anything else.
std::optional<NativeListItem> itemOf(const AutomergeValue& value, const NativeObjectIdentityLookup& identity,
                                     bool& failed)
{
    const auto* object = std::get_if<AutomergeObject>(&value);
    if (!object || object->type != AutomergeObjectType::Map)
        return std::nullopt;
    auto named = identity ? identity(object->id) : std::nullopt;
    if (!named) {
        // The flag tells this empty result, which voids the change, from the one above, which is a
        // valid item.
        failed = true;
        return std::nullopt;
    }
    return NativeListItem{*named, object->id};
}

} // namespace

std::optional<ListChange> ListChange::from(const AutomergePatch& patch, const NativeObjectIdentityLookup& identity)
{
    // Null when the patch addresses a map key instead of a list position.
    const auto* index = std::get_if<qint64>(&patch.prop);
    bool failed = false;
    switch (patch.action) {
    case AutomergePatch::Action::Put: {
        if (!index || patch.values.isEmpty())
            return std::nullopt;
        ListChange change{Kind::Put, *index, 0, {itemOf(patch.values.first(), identity, failed)}};
        if (failed)
            return std::nullopt;
        return change;
    }
    case AutomergePatch::Action::Insert: {
        if (!index)
            return std::nullopt;
        ListChange change{Kind::Insert, *index, 0, {}};
        change.items.reserve(patch.values.size());
        // Map, text, map inserted at 4 gives three items with the middle one none. The flag is
        // never reset, so one check after the loop is enough.
        for (const auto& value : patch.values)
            change.items.append(itemOf(value, identity, failed));
        if (failed)
            return std::nullopt;
        return change;
    }
    case AutomergePatch::Action::Delete:
        if (!index)
            return std::nullopt;
        return ListChange{Kind::Delete, *index, patch.length, {}};
    default:
        return std::nullopt;
    }
}
