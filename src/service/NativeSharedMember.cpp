/*
 * Reads identity keys and the member list of a shared script from JSON. A list is read entry by
 * entry; the pending key decides whether an entry goes to the invite reader or to the
 * joined-member reader, and the result is stored in the matching variant alternative. A joined
 * member's key goes through the listed-key reader. Failure travels upwards: a bad key spoils its
 * member, and a bad member spoils the list.
 */
#include "service/NativeSharedMember.h"

#include "service/NativeCollaborationWire.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

std::optional<NativeIdentityKeyRecord> NativeIdentityKeyRecord::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto publicKey = wire::string(wire::field(*o, u"publicKey"_s));
    auto keyId = wire::string(wire::field(*o, u"keyId"_s));
    auto sealedPrivateKey = wire::string(wire::field(*o, u"sealedPrivateKey"_s));
    const auto version = wire::whole(wire::field(*o, u"version"_s), 1);
    if (!publicKey || !keyId || !sealedPrivateKey || !version)
        return std::nullopt;
    // The three strings are filled by position, so this order must match the declaration; a swap
    // would compile unnoticed.
    return NativeIdentityKeyRecord{std::move(*publicKey), std::move(*keyId), std::move(*sealedPrivateKey), *version};
}

// Reads the same fields as the account's own record except the sealed private key, which a
// member's listed key does not have.
std::optional<NativeListedKey> NativeListedKey::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto publicKey = wire::string(wire::field(*o, u"publicKey"_s));
    auto keyId = wire::string(wire::field(*o, u"keyId"_s));
    const auto version = wire::whole(wire::field(*o, u"version"_s), 1);
    if (!publicKey || !keyId || !version)
        return std::nullopt;
    return NativeListedKey{std::move(*publicKey), std::move(*keyId), *version};
}

namespace {

std::optional<NativePendingInvite> readInvite(const JSONObject& o)
{
    auto email = wire::string(wire::field(o, u"email"_s));
    auto invitedAt = wire::string(wire::field(o, u"invitedAt"_s));
    const auto role = wire::string(wire::field(o, u"role"_s)).and_then(enumFromRaw<NativeInviteRole>);
    if (!email || !invitedAt || !role)
        return std::nullopt;
    // Role sits between the two strings here because the struct declares it so, although it is
    // read last above.
    return NativePendingInvite{std::move(*email), *role, std::move(*invitedAt)};
}

std::optional<NativeJoinedMember> readJoined(const JSONObject& o)
{
    NativeJoinedMember member;
    // The key must be present. Null means a member without an identity key, while a value that is
    // there but unreadable fails the member rather than passing for none.
    const JSONValue* key = wire::field(o, u"identityKey"_s);
    if (!key)
        return std::nullopt;
    if (!key->isNull()) {
        member.identityKey = NativeListedKey::read(key);
        if (!member.identityKey)
            return std::nullopt;
    }
    auto userId = wire::nonEmptyUserId(wire::field(o, u"userId"_s));
    auto name = wire::string(wire::field(o, u"name"_s));
    auto email = wire::string(wire::field(o, u"email"_s));
    // Validity is kept apart from the value, so a null image is accepted and a bad one can still
    // be refused below.
    const wire::Nullable image = wire::nullableString(o, u"image"_s);
    const auto role = wire::string(wire::field(o, u"role"_s)).and_then(enumFromRaw<NativeSharedRole>);
    auto joinedAt = wire::string(wire::field(o, u"joinedAt"_s));
    const auto keyState = wire::string(wire::field(o, u"keyState"_s)).and_then(enumFromRaw<NativeMemberKeyState>);
    const auto you = wire::boolean(wire::field(o, u"you"_s));
    if (!userId || !name || !email || !image.isValid() || !role || !joinedAt || !keyState || !you)
        return std::nullopt;
    member.userId = std::move(*userId);
    member.name = std::move(*name);
    member.email = std::move(*email);
    member.image = image.value();
    member.role = *role;
    member.joinedAt = std::move(*joinedAt);
    member.keyState = *keyState;
    member.you = *you;
    return member;
}

} // namespace

std::optional<NativeSharedMember> NativeSharedMember::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    // The presence of the key, not its value, marks an invite, so a joined member must come
    // without it.
    if (const JSONValue* pending = wire::field(*o, u"pending"_s)) {
        // This compares an optional with true, so false, null and any non-boolean are all refused.
        // An entry with "pending": false is not read as a joined member.
        if (wire::boolean(pending) != true)
            return std::nullopt;
        if (auto invite = readInvite(*o))
            return NativeSharedMember{std::move(*invite)};
        return std::nullopt;
    }
    if (auto joined = readJoined(*o))
        return NativeSharedMember{std::move(*joined)};
    return std::nullopt;
}

std::optional<QList<NativeSharedMember>> NativeSharedMember::list(const JSONValue* value)
{
    const JSONArray* entries = wire::array(value);
    // The size is tested before any memory is reserved or an entry read: 1000 entries pass, 1001
    // don't.
    if (!entries || entries->size() > maximumListed)
        return std::nullopt;
    QList<NativeSharedMember> members;
    members.reserve(entries->size());
    QSet<QString> joinedIds;
    for (const JSONValue& entry : *entries) {
        std::optional<NativeSharedMember> member = read(&entry);
        if (!member)
            return std::nullopt;
        // Invites have no user id and skip this check, which is why they may repeat.
        if (const NativeJoinedMember* joined = member->joined()) {
            if (joinedIds.contains(joined->userId))
                return std::nullopt;
            joinedIds.insert(joined->userId);
        }
        // The move comes last because the joined pointer above points into this very member.
        members.append(std::move(*member));
    }
    return members;
}
