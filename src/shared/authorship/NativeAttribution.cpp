/*
 * Works out which user stands behind each actor of a shared document. Claims are entries in the
 * root's "actors" map, keyed "actor/user"; claim writes them, scriptClaims reads those that count,
 * and forgetClaims removes them. Evidence, pairing an actor with the author who delivered its
 * changes, comes from outside or from snapshotEvidence. claims joins both into one verdict per
 * actor, authors keeps the verified ones, and contradicted lists actors whose claims clash.
 * rowChanges and snapshotActors read actors straight from encoded bytes.
 */
#include "shared/authorship/NativeAttribution.h"

#include "shared/authorship/NativeChangeOps.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeFraming.h"
#include "shared/model/SharedAutomergeLoading.h"
#include "shared/model/SharedAutomergeValues.h"

#include <algorithm>
#include <map>

namespace NativeAttribution {

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

// Gives nothing both for a failed read and for a missing map. claim and forgetClaims do their own
// lookup because they must report the failure.
std::optional<AutomergeObjectId> actorsMap(const AutomergeDocument& doc)
{
    auto value = doc.get(AutomergeObjectId::root(), QStringLiteral("actors"));
    if (!value)
        return std::nullopt;
    return objectOf(*value, AutomergeObjectType::Map);
}

struct ClaimKey {
    QString actor;
    QString user;
};

// "actor/user" with a well-formed actor and a user; the user part may itself hold "/".
std::optional<ClaimKey> claimKey(const QString& key)
{
    // An actor is hexadecimal and cannot hold a slash, so the first one is the divider: "ab12/x/y"
    // is actor "ab12" and user "x/y".
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    ClaimKey parts{key.first(slash), key.sliced(slash + 1)};
    if (!isActorId(parts.actor) || parts.user.isEmpty())
        return std::nullopt;
    return parts;
}

// What the evidence says of one actor: every author seen for it, and whether none of it came from
// a snapshot.
struct ActorEvidence {
    QSet<QString> users;
    bool batchesOnly = true;
};

QMap<QString, ActorEvidence> evidenceByActor(const QList<NativeAttributionEvidence>& evidence)
{
    QMap<QString, ActorEvidence> byActor;
    for (const auto& item : evidence) {
        auto& entry = byActor[item.actor];
        entry.users.insert(item.authorId);
        if (item.snapshot)
            entry.batchesOnly = false;
    }
    return byActor;
}

} // namespace

// Accepts 1 to 64 bytes written as lower-case hex, the form hex() produces, so an actor has a
// single spelling: "ab12" passes, "AB12" and "ab1" do not.
bool isActorId(const QString& text)
{
    if (text.size() < 2 || text.size() > 128 || text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Reads a number stored seven bits to a byte, lowest first, and moves `at` past it: 0x96 0x01
// gives 22 + (1 << 7) = 150. The eighth byte is shifted by 49, so four more bits reach the 2^53
// limit; its test also refuses a continuation bit. On failure `at` may already have moved.
std::optional<quint64> uleb(QByteArrayView bytes, qsizetype& at)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) {
        if (at >= bytes.size())
            return std::nullopt;
        const quint8 byte = quint8(bytes[at++]);
        // The eighth byte may carry only the bits below 2^53.
        if (i == 7 && byte >= 0x10)
            return std::nullopt;
        value |= quint64(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

// Writes an empty map under "actor/user"; the map's object id, which names its maker, is the proof
// scriptClaims looks for. The document must therefore be writing as this actor. A malformed actor,
// an empty user or a missing "actors" map is a success that writes nothing.
SharedResult<void> claim(AutomergeDocument& doc, const QString& actor, const QString& userId)
{
    if (!isActorId(actor) || userId.isEmpty())
        return {};
    auto value = doc.get(AutomergeObjectId::root(), QStringLiteral("actors"));
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    const auto map = objectOf(*value, AutomergeObjectType::Map);
    if (!map)
        return {};
    const QString key = actor + u'/' + userId;
    auto existing = doc.get(*map, key);
    if (!existing)
        return std::unexpected(SharedModelError(existing.error()));
    // Already claimed, so a repeated call adds no change to the document.
    if (objectOf(*existing, AutomergeObjectType::Map))
        return {};
    auto made = doc.putObject(*map, key, AutomergeObjectType::Map);
    if (!made)
        return std::unexpected(SharedModelError(made.error()));
    return {};
}

// An actor appears in the result only with at least one user, which contradicted relies on when it
// takes the first. Read failures give an empty result, the same as no claims.
QMap<QString, QSet<QString>> scriptClaims(const AutomergeDocument& doc)
{
    QMap<QString, QSet<QString>> claimed;
    const auto map = actorsMap(doc);
    if (!map)
        return claimed;
    auto entries = doc.entries(*map);
    if (!entries)
        return claimed;
    // Only the claimed actor can have made the claim's map: a claim written for someone else's
    // actor does not count.
    const auto madeBy = [](const AutomergeValue& value, const QString& actor) {
        const auto object = objectOf(value, AutomergeObjectType::Map);
        if (!object)
            return false;
        // The id's text ends in "@" and the maker's actor: "12@ab34" was made by ab34. Text
        // without "@" proves nothing.
        const QString made = object->text();
        const qsizetype at = made.indexOf(u'@');
        return at >= 0 && made.sliced(at + 1) == actor;
    };
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        const auto key = claimKey(it.key());
        if (!key)
            continue;
        // Copies that claimed the same key at once each left their own map there, and the one a
        // plain read gives may be a forger's: the claimed actor's own may stand beside it.
        bool counts = madeBy(it.value(), key->actor);
        if (!counts) {
            // Looks at every concurrent value only when the plain one fails. If that read fails
            // too, the claim does not count.
            const auto all = doc.conflicts(*map, it.key());
            counts = all && std::any_of(all->cbegin(), all->cend(), [&](const AutomergeValue& value) {
                         return madeBy(value, key->actor);
                     });
        }
        if (counts)
            claimed[key->actor].insert(key->user);
    }
    return claimed;
}

QList<NativeActorClaim> claims(const AutomergeDocument& doc, const QList<NativeAttributionEvidence>& evidence)
{
    const auto claimed = scriptClaims(doc);
    const auto seen = evidenceByActor(evidence);
    QStringList actors = claimed.keys();
    for (const QString& actor : seen.keys()) {
        if (!claimed.contains(actor))
            actors.append(actor);
    }
    // Claimed actors come first and those known only from evidence are appended, so the joined
    // list needs sorting.
    std::sort(actors.begin(), actors.end());
    QList<NativeActorClaim> result;
    for (const QString& actor : actors) {
        const auto users = claimed.value(actor);
        const auto found = seen.constFind(actor);
        // With one claimed user, the evidence must name exactly that user. For a claim by u1,
        // evidence of {u1} verifies it; {u1, u2}, or none, leaves it unverified. An actor claimed
        // by two users is left out altogether.
        if (users.size() == 1) {
            const QString user = *users.cbegin();
            const bool verified = found != seen.cend() && found->users == QSet<QString>{user};
            result.append({actor, user, verified});
        } else if (users.isEmpty() && found != seen.cend() && found->batchesOnly && found->users.size() == 1) {
            // Without a claim, evidence suffices if it names a single author and no snapshot is
            // part of it.
            result.append({actor, *found->users.cbegin(), true});
        }
    }
    return result;
}

QHash<QString, QString> authors(const QList<NativeActorClaim>& claims)
{
    QHash<QString, QString> map;
    for (const auto& item : claims) {
        if (item.verified)
            map.insert(item.actor, item.userId);
    }
    return map;
}

// Finds actors claimed by several users, or claimed by one and delivered by another. Snapshot
// evidence is left aside, so a claim by u1 with a snapshot from u2 is no contradiction here,
// though claims will not verify it.
QStringList contradicted(const AutomergeDocument& doc, const QList<NativeAttributionEvidence>& evidence)
{
    QHash<QString, QSet<QString>> delivered;
    for (const auto& item : evidence) {
        if (!item.snapshot)
            delivered[item.actor].insert(item.authorId);
    }
    QStringList result;
    const auto claimed = scriptClaims(doc);
    for (auto it = claimed.cbegin(); it != claimed.cend(); ++it) {
        if (it->size() >= 2) {
            result.append(it.key());
            continue;
        }
        const QString user = *it->cbegin();
        // An actor with no delivered batches gets an empty set, which contradicts nothing.
        const auto& authors = delivered[it.key()];
        if (std::any_of(authors.cbegin(), authors.cend(), [&](const QString& author) { return author != user; }))
            result.append(it.key());
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Removes all claims of the given actors, whichever user they name. Keys that are not well-formed
// claims stay. It stops at the first failure, leaving earlier removals in place.
SharedResult<void> forgetClaims(AutomergeDocument& doc, const QStringList& actors)
{
    auto value = doc.get(AutomergeObjectId::root(), QStringLiteral("actors"));
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    const auto map = objectOf(*value, AutomergeObjectType::Map);
    if (!map)
        return {};
    auto keys = doc.keys(*map);
    if (!keys)
        return std::unexpected(SharedModelError(keys.error()));
    const QSet<QString> forgotten(actors.cbegin(), actors.cend());
    for (const QString& key : *keys) {
        const auto parts = claimKey(key);
        if (!parts || !forgotten.contains(parts->actor))
            continue;
        if (auto removed = doc.remove(*map, key); !removed)
            return std::unexpected(SharedModelError(removed.error()));
    }
    return {};
}

// Splits the bytes into single changes, each with its actor and hash. It is all or nothing: one
// unreadable chunk, or empty input, gives no list.
std::optional<QList<NativeRowChange>> rowChanges(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // The hashes, with the checksum of each chunk checked against its own.
    auto parsed = SharedAutomerge::chunks(bytes);
    if (!parsed)
        return std::nullopt;
    QList<NativeRowChange> changes;
    changes.reserve(parsed->size());
    for (const auto& chunk : *parsed) {
        const auto frame = SharedAutomerge::Framing::readFrame(bytes, chunk.begin);
        if (!frame)
            return std::nullopt;
        const QByteArrayView stored = bytes.sliced(frame->contentsBegin, frame->contentsEnd - frame->contentsBegin);
        std::optional<QString> actor;
        if (frame->type == SharedAutomerge::Framing::CompressedChangeType) {
            // Inflated just to read the actor from the header; the change returned keeps its
            // stored, compressed bytes.
            const auto inflated = SharedAutomerge::inflate(stored);
            if (!inflated)
                return std::nullopt;
            actor = NativeChangeOps::headerActor(*inflated);
        } else {
            actor = NativeChangeOps::headerActor(stored);
        }
        if (!actor)
            return std::nullopt;
        // Copied out, so the result does not depend on the caller's buffer.
        changes.append({bytes.sliced(chunk.begin, chunk.end - chunk.begin).toByteArray(), *actor, chunk.hash});
    }
    return changes;
}

// Reads the actor table at the start of the document chunk, a count followed by length-prefixed
// ids, without loading the document: 01 02 AB CD is one actor, "abcd". Actors of the change chunks
// that follow are added.
std::optional<QStringList> snapshotActors(QByteArrayView bytes)
{
    const auto list = NativeChangeOps::chunks(bytes);
    if (!list || list->first().type != 0)
        return std::nullopt;
    const auto& document = list->first().body;
    const QByteArrayView table = bytes.sliced(document.begin, document.end - document.begin);
    qsizetype at = 0;
    const auto count = uleb(table, at);
    if (!count)
        return std::nullopt;
    const qsizetype left = table.size() - at;
    // Each id needs at least one byte, so a count above the bytes left is refused before the loop:
    // 5 actors cannot fit in 3 bytes.
    if (left == 0 ? *count != 0 : *count > quint64(left))
        return std::nullopt;
    QSet<QString> actors;
    for (quint64 i = 0; i < *count; ++i) {
        const auto length = uleb(table, at);
        // Compared as unsigned before the casts below, so an oversized length can neither turn
        // negative nor run past the end.
        if (!length || *length == 0 || *length > quint64(table.size() - at))
            return std::nullopt;
        actors.insert(hex(table.sliced(at, qsizetype(*length))));
        at += qsizetype(*length);
    }
    for (qsizetype i = 1; i < list->size(); ++i) {
        const auto& chunk = list->at(i);
        if (chunk.type == 2)
            continue;
        if (chunk.type != 1)
            return std::nullopt;
        const auto actor =
            NativeChangeOps::headerActor(bytes.sliced(chunk.body.begin, chunk.body.end - chunk.body.begin));
        if (!actor)
            return std::nullopt;
        actors.insert(*actor);
    }
    QStringList sorted(actors.cbegin(), actors.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// For the first snapshot, each listed actor is paired with its one claimed user, and authorId is
// not used. For a later one, the actors of changes added since `before`, except our own, are put
// down to authorId.
QList<NativeAttributionEvidence> snapshotEvidence(AutomergeDocument& doc, const std::optional<QStringList>& actors,
                                                  const QString& authorId, const AutomergeHeads& before, bool first,
                                                  const QString& ownActor)
{
    QList<NativeAttributionEvidence> evidence;
    if (first) {
        if (!actors)
            return evidence;
        const auto claimed = scriptClaims(doc);
        for (const QString& actor : *actors) {
            // Without exactly one claimed user the author is left empty. It matches no claim,
            // since claimKey refuses an empty user, so claims cannot verify the actor from it.
            const auto users = claimed.value(actor);
            evidence.append({actor, users.size() == 1 ? *users.cbegin() : QString(), true});
        }
        return evidence;
    }
    auto since = doc.encodeChangesSince(before);
    if (!since || since->isEmpty())
        return evidence;
    QStringList found;
    // Changes that cannot be read yield no evidence rather than an error.
    for (const auto& change : rowChanges(*since).value_or(QList<NativeRowChange>())) {
        if (change.actor != ownActor && !found.contains(change.actor))
            found.append(change.actor);
    }
    std::sort(found.begin(), found.end());
    for (const QString& actor : found)
        evidence.append({actor, authorId, true});
    return evidence;
}

} // namespace NativeAttribution
