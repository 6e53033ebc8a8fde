#include "shared/authorship/NativeAttribution.h"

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
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    ClaimKey parts{key.first(slash), key.sliced(slash + 1)};
    if (!isActorId(parts.actor) || parts.user.isEmpty())
        return std::nullopt;
    return parts;
}

// The actor of a change chunk's contents: after the dependency hashes, a ULEB128 length and the bytes.
std::optional<QString> chunkActor(QByteArrayView contents)
{
    qsizetype at = 0;
    const auto count = SharedAutomerge::Framing::readUleb(contents, at);
    if (!count || *count > quint64((contents.size() - at) / AutomergeChangeHash::size))
        return std::nullopt;
    at += qsizetype(*count) * AutomergeChangeHash::size;
    const auto length = SharedAutomerge::Framing::readUleb(contents, at);
    if (!length || *length == 0 || *length > quint64(contents.size() - at))
        return std::nullopt;
    return QString::fromLatin1(contents.sliced(at, qsizetype(*length)).toByteArray().toHex());
}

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

bool isActorId(const QString& text)
{
    if (text.size() < 2 || text.size() > 128 || text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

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
    if (objectOf(*existing, AutomergeObjectType::Map))
        return {};
    auto made = doc.putObject(*map, key, AutomergeObjectType::Map);
    if (!made)
        return std::unexpected(SharedModelError(made.error()));
    return {};
}

QMap<QString, QSet<QString>> scriptClaims(const AutomergeDocument& doc)
{
    QMap<QString, QSet<QString>> claimed;
    const auto map = actorsMap(doc);
    if (!map)
        return claimed;
    auto entries = doc.entries(*map);
    if (!entries)
        return claimed;
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        const auto key = claimKey(it.key());
        const auto object = objectOf(it.value(), AutomergeObjectType::Map);
        if (!key || !object)
            continue;
        // Only the claimed actor can have made the claim's map: a claim written for someone else's
        // actor does not count.
        const QString made = object->text();
        const qsizetype at = made.indexOf(u'@');
        if (at < 0 || made.sliced(at + 1) != key->actor)
            continue;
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
    std::sort(actors.begin(), actors.end());
    QList<NativeActorClaim> result;
    for (const QString& actor : actors) {
        const auto users = claimed.value(actor);
        const auto found = seen.constFind(actor);
        if (users.size() == 1) {
            const QString user = *users.cbegin();
            const bool verified = found != seen.cend() && found->users == QSet<QString>{user};
            result.append({actor, user, verified});
        } else if (users.isEmpty() && found != seen.cend() && found->batchesOnly && found->users.size() == 1) {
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
        const auto& authors = delivered[it.key()];
        if (std::any_of(authors.cbegin(), authors.cend(), [&](const QString& author) { return author != user; }))
            result.append(it.key());
    }
    std::sort(result.begin(), result.end());
    return result;
}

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

std::optional<QList<NativeRowChange>> rowChanges(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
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
            const auto inflated = SharedAutomerge::inflate(stored);
            if (!inflated)
                return std::nullopt;
            actor = chunkActor(*inflated);
        } else {
            actor = chunkActor(stored);
        }
        if (!actor)
            return std::nullopt;
        changes.append({bytes.sliced(chunk.begin, chunk.end - chunk.begin).toByteArray(), *actor, chunk.hash});
    }
    return changes;
}

std::optional<QStringList> snapshotActors(QByteArrayView bytes)
{
    return SharedAutomerge::snapshotActors(bytes);
}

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
            const auto users = claimed.value(actor);
            evidence.append({actor, users.size() == 1 ? *users.cbegin() : QString(), true});
        }
        return evidence;
    }
    auto since = doc.encodeChangesSince(before);
    if (!since || since->isEmpty())
        return evidence;
    QStringList found;
    for (const auto& change : rowChanges(*since).value_or(QList<NativeRowChange>())) {
        if (change.actor != ownActor && !found.contains(change.actor))
            found.append(change.actor);
    }
    std::sort(found.begin(), found.end());
    for (const QString& actor : found)
        evidence.append({actor, authorId, true});
    return evidence;
}

SharedResult<QList<NativeSceneChange>>
changesSince(AutomergeDocument& doc, const AutomergeHeads& since, const AutomergeHeads& until,
             const std::function<std::optional<QString>(const QString& actor)>& authorOf)
{
    auto atSince = lift(doc.forkAt(since));
    if (!atSince)
        return std::unexpected(atSince.error());
    auto atUntil = lift(doc.forkAt(until));
    if (!atUntil)
        return std::unexpected(atUntil.error());
    auto before = NativeSharedScriptModel::visibleElements(*atSince);
    if (!before)
        return std::unexpected(before.error());
    auto after = NativeSharedScriptModel::visibleElements(*atUntil);
    if (!after)
        return std::unexpected(after.error());
    auto between = lift(atUntil->encodeChangesSince(since));
    if (!between)
        return std::unexpected(between.error());

    // Who changed anything in between; this answers per span of history, not per scene.
    QList<std::optional<QString>> who;
    QSet<QString> actorsSeen;
    for (const auto& change : rowChanges(*between).value_or(QList<NativeRowChange>())) {
        if (actorsSeen.contains(change.actor))
            continue;
        actorsSeen.insert(change.actor);
        const auto user = authorOf ? authorOf(change.actor) : std::nullopt;
        if (!who.contains(user))
            who.append(user);
    }

    QHash<qint64, NativeVisibleElement> old;
    for (const auto& line : *before)
        old.insert(line.element.id(), line);
    QHash<qint64, NativeVisibleElement> now;
    for (const auto& line : *after)
        now.insert(line.element.id(), line);

    QList<NativeSceneChange> scenes;
    std::map<std::optional<qint64>, qsizetype> sceneAt;
    const auto note = [&](const std::optional<qint64>& scene, qint64 id) {
        auto found = sceneAt.find(scene);
        if (found == sceneAt.end()) {
            found = sceneAt.emplace(scene, scenes.size()).first;
            scenes.append({scene, who, {}});
        }
        if (!scenes[found->second].elementIds.contains(id))
            scenes[found->second].elementIds.append(id);
    };
    std::optional<qint64> scene;
    for (const auto& line : *after) {
        if (line.element.type() == u"scene")
            scene = line.element.id();
        const auto was = old.constFind(line.element.id());
        if (was == old.cend() || !(*was == line))
            note(scene, line.element.id());
    }
    scene.reset();
    for (const auto& line : *before) {
        if (line.element.type() == u"scene" && now.contains(line.element.id()))
            scene = line.element.id();
        if (!now.contains(line.element.id()))
            note(scene, line.element.id());
    }
    return scenes;
}

} // namespace NativeAttribution
