/*
 * Reads and edits the "membership" map at a document's root, whose "members" and "invites"
 * sub-maps hold one entry per key. The reading path goes from the root through both sub-maps and
 * builds a plain value that no longer refers to the document. The writing path finds its sub-map
 * either with a lookup that creates what is missing or with one that never creates, and role
 * changes and removals use the second, so they do nothing when their target is absent. Engine
 * errors are wrapped and returned at once. Nothing here commits, so writes stay pending until the
 * caller commits them.
 */
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/SharedAutomergeValues.h"

#include "platform/TextNormalization.h"

namespace NativeSharedScriptModel {

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

// A String scalar's or a text object's content.
SharedResult<std::optional<QString>> textUnder(const AutomergeDocument& doc, const QMap<QString, AutomergeValue>& map,
                                               const QString& key)
{
    // An absent key and a value that is neither a string nor a text object both give an empty
    // optional. Only a failed read of a text object is an error.
    auto it = map.constFind(key);
    if (it == map.cend())
        return std::optional<QString>();
    if (const QString* s = std::get_if<QString>(&*it))
        return std::optional<QString>(*s);
    if (auto text = objectOf(*it, AutomergeObjectType::Text)) {
        auto read = doc.text(*text);
        if (!read)
            return std::unexpected(SharedModelError(read.error()));
        return std::optional<QString>(*read);
    }
    return std::optional<QString>();
}

// A sub-map that is missing or is not a map reads as no entries, so a half-filled membership map
// can still be read.
SharedResult<QMap<QString, NativeSharedMembership::Entry>>
entriesOf(const AutomergeDocument& doc, const AutomergeObjectId& membership, const QString& key)
{
    QMap<QString, NativeSharedMembership::Entry> result;
    auto value = doc.get(membership, key);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    auto sub = objectOf(*value, AutomergeObjectType::Map);
    if (!sub)
        return result;
    auto entries = doc.entries(*sub);
    if (!entries)
        return std::unexpected(SharedModelError(entries.error()));
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        // A key that is not in NFC form is left out of the result, though it stays in the
        // document. Callers therefore see normalized keys only.
        if (!TextNormalization::isNormalized(it.key(), TextNormalization::Form::NFC))
            continue;
        NativeSharedMembership::Entry entry;
        // An entry that is not a map is still inserted below with default fields, so its key is
        // not lost.
        if (auto map = objectOf(it.value(), AutomergeObjectType::Map)) {
            auto fields = doc.entries(*map);
            if (!fields)
                return std::unexpected(SharedModelError(fields.error()));
            auto role = textUnder(doc, *fields, QStringLiteral("role"));
            auto by = textUnder(doc, *fields, QStringLiteral("by"));
            auto email = textUnder(doc, *fields, QStringLiteral("email"));
            // The three reads must be checked before they are dereferenced below. The first
            // failure ends the whole read.
            for (const auto* read : {&role, &by, &email})
                if (!*read)
                    return std::unexpected(read->error());
            // A missing role goes through fromText as empty text, and a missing "by" becomes empty
            // text. The email stays optional, so absent and empty remain distinct.
            entry.role = NativeSharedMembership::RoleWord::fromText(role->value_or(QString()));
            entry.by = by->value_or(QString());
            entry.email = *email;
        }
        result.insert(it.key(), entry);
    }
    return result;
}

} // namespace

// An absent membership map gives an empty optional, whereas a present map without its sub-maps
// gives a value with two empty lists of entries.
SharedResult<std::optional<NativeSharedMembership>> membership(const AutomergeDocument& doc)
{
    auto value = doc.get(AutomergeObjectId::root(), QStringLiteral("membership"));
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    auto map = objectOf(*value, AutomergeObjectType::Map);
    if (!map)
        return std::optional<NativeSharedMembership>();
    auto members = entriesOf(doc, *map, QStringLiteral("members"));
    if (!members)
        return std::unexpected(members.error());
    auto invites = entriesOf(doc, *map, QStringLiteral("invites"));
    if (!invites)
        return std::unexpected(invites.error());
    return std::optional<NativeSharedMembership>(NativeSharedMembership{*members, *invites});
}

SharedResult<AutomergeObjectId> membershipMap(AutomergeDocument& doc, const QString& key)
{
    const AutomergeObjectId root = AutomergeObjectId::root();
    auto value = doc.get(root, QStringLiteral("membership"));
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    AutomergeObjectId map;
    // Absent and null both count as free to fill. Both sub-maps are made along with the outer map,
    // whichever one the caller asked for, so a new membership map has its full shape.
    if (!*value || std::holds_alternative<std::nullptr_t>(**value)) {
        auto made = doc.putObject(root, QStringLiteral("membership"), AutomergeObjectType::Map);
        if (!made)
            return std::unexpected(SharedModelError(made.error()));
        for (const QString& sub : {QStringLiteral("invites"), QStringLiteral("members")})
            if (auto inner = doc.putObject(*made, sub, AutomergeObjectType::Map); !inner)
                return std::unexpected(SharedModelError(inner.error()));
        map = *made;
    } else if (auto existing = objectOf(*value, AutomergeObjectType::Map)) {
        map = *existing;
    } else {
        return std::unexpected(
            SharedModelError(NativeSharedScriptModelError{NativeSharedScriptModelError::Kind::MembershipNotAMap, {}}));
    }
    // After a fresh creation this finds the sub-map just made when the key is "members" or
    // "invites". Otherwise a key that is missing, or that holds something other than a map, gets a
    // new empty map.
    auto sub = doc.get(map, key);
    if (!sub)
        return std::unexpected(SharedModelError(sub.error()));
    if (auto existing = objectOf(*sub, AutomergeObjectType::Map))
        return *existing;
    return lift(doc.putObject(map, key, AutomergeObjectType::Map));
}

// Never creates anything. The result is empty when either the membership map or the sub-map is
// missing or of another kind, and callers treat that as nothing to do.
SharedResult<std::optional<AutomergeObjectId>> existingMap(const AutomergeDocument& doc, const QString& key)
{
    auto value = doc.get(AutomergeObjectId::root(), QStringLiteral("membership"));
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    auto map = objectOf(*value, AutomergeObjectType::Map);
    if (!map)
        return std::optional<AutomergeObjectId>();
    auto sub = doc.get(*map, key);
    if (!sub)
        return std::unexpected(SharedModelError(sub.error()));
    return objectOf(*sub, AutomergeObjectType::Map);
}

// Succeeds without writing when there is no members map or no map entry for the user, so this
// cannot add a member.
SharedResult<void> setMemberRole(AutomergeDocument& doc, const QString& userId, NativeSharedMembership::Role role)
{
    auto members = existingMap(doc, QStringLiteral("members"));
    if (!members)
        return std::unexpected(members.error());
    if (!*members)
        return {};
    auto member = doc.get(**members, userId);
    if (!member)
        return std::unexpected(SharedModelError(member.error()));
    auto map = objectOf(*member, AutomergeObjectType::Map);
    if (!map)
        return {};
    const QString wanted = Vocabulary::text(role);
    auto current = doc.get(*map, QStringLiteral("role"));
    if (!current)
        return std::unexpected(SharedModelError(current.error()));
    // Writing an equal role again is skipped, so a repeated call adds no operation. The comparison
    // is against a plain string: a role held as a text object counts as different and is replaced
    // by the string.
    if (*current && **current == AutomergeValue(wanted))
        return {};
    return lift(doc.put(*map, QStringLiteral("role"), wanted));
}

namespace {
// Looks the key up before removing it, so forgetting an entry twice succeeds both times and the
// second call leaves the document unchanged.
SharedResult<void> forget(AutomergeDocument& doc, const QString& sub, const QString& key)
{
    auto map = existingMap(doc, sub);
    if (!map)
        return std::unexpected(map.error());
    if (!*map)
        return {};
    auto present = doc.get(**map, key);
    if (!present)
        return std::unexpected(SharedModelError(present.error()));
    if (!*present)
        return {};
    return lift(doc.remove(**map, key));
}
} // namespace

SharedResult<void> forgetMember(AutomergeDocument& doc, const QString& userId)
{
    return forget(doc, QStringLiteral("members"), userId);
}

// The address is normalized first, so differently written forms of it reach the same entry. This
// relies on invites being keyed by that normalized form.
SharedResult<void> forgetInvite(AutomergeDocument& doc, const QString& email)
{
    return forget(doc, QStringLiteral("invites"), NativeSharedMembership::normalizedEmail(email));
}

} // namespace NativeSharedScriptModel
