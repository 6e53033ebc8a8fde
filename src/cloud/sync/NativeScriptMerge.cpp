/*
 * Combines two versions of a script with the base they grew from, part by part. merge sends lists
 * through mergeSequence or mergeBeats, single values through pick and JSON through mergeJSON or
 * mergeUnknownFields, and these add to one overlaps counter passed by reference. The joined
 * lineage, the time and the stats are set afterwards, the stats last because they are measured
 * from the merged elements.
 */
#include "cloud/sync/NativeScriptMerge.h"

#include "layout/ScreenplayMeasure.h"
#include "model/NativeBeatIdentifier.h"
#include "recovery/ScreenplayVersionStore.h"

#include <algorithm>
#include <limits>

namespace NativeScriptMerge {

namespace {

// An empty list passes, so cards can still be merged one by one when a side has none. mergeBeats
// relies on this check, since it dereferences each card's object and key without testing them.
bool allCardsKeyed(const JSONArray& cards)
{
    return std::all_of(cards.cbegin(), cards.cend(), [](const JSONValue& card) {
        const JSONObject* object = card.as<JSONObject>();
        return object && NativeBeatIdentifier::key(*object).has_value();
    });
}

} // namespace

Outcome merge(const std::optional<QuirewellDocumentModel>& base, const QuirewellDocumentModel& local,
              const QuirewellDocumentModel& remote, const QDateTime& now)
{
    const auto lineage = QuirewellLineageEntry::merged({local.lineage, remote.lineage});
    if (!base) {
        Outcome outcome{local, 0};
        outcome.merged.lineage = lineage;
        if (ScreenplayVersionStore::contentHash(local) != ScreenplayVersionStore::contentHash(remote))
            outcome.overlaps = 1;
        return outcome;
    }

    qint64 overlaps = 0;
    // Starting from local means that a field not assigned below keeps its local value.
    QuirewellDocumentModel merged = local;
    merged.elements = mergeSequence<ScreenplayElement, qint64>(base->elements, local.elements, remote.elements,
                                                               &ScreenplayElement::id, &renameElement, overlaps);
    merged.notes = mergeSequence<ScreenplayScriptNote, QString>(base->notes, local.notes, remote.notes,
                                                                &ScreenplayScriptNote::typedKey, {}, overlaps);
    merged.beats = mergeBeats(base->beats, local.beats, remote.beats, overlaps);
    merged.meta.author = pick(base->meta.author, local.meta.author, remote.meta.author, overlaps);
    merged.meta.company = pick(base->meta.company, local.meta.company, remote.meta.company, overlaps);
    merged.meta.title = pick(base->meta.title, local.meta.title, remote.meta.title, overlaps);
    merged.meta.unknownFields =
        mergeUnknownFields(base->meta.unknownFields, local.meta.unknownFields, remote.meta.unknownFields, overlaps);
    // Title page objects are merged two levels deep and document settings three. Below that, a
    // value changed differently on both sides is taken whole from local.
    merged.titlePage =
        mergeJSON(base->titlePage, local.titlePage, remote.titlePage, 2, overlaps).value_or(local.titlePage);
    merged.documentSettings =
        mergeJSON(base->documentSettings, local.documentSettings, remote.documentSettings, 3, overlaps);
    merged.revisions = pick(base->revisions, local.revisions, remote.revisions, overlaps);
    merged.scriptAssist = pick(base->scriptAssist, local.scriptAssist, remote.scriptAssist, overlaps);
    merged.unknownFields = mergeUnknownFields(base->unknownFields, local.unknownFields, remote.unknownFields, overlaps);
    merged.lineage = lineage;
    merged.app = QStringLiteral("quirewell");
    merged.updatedAt = scriptTimestamp(now);
    merged.stats = ScreenplayMeasure::oneOffStats(merged.elements);
    return {std::move(merged), overlaps};
}

ScreenplayElement renameElement(const ScreenplayElement& element, QSet<qint64>& taken)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 id = 1;
    if (!taken.isEmpty()) {
        const qint64 highest = *std::max_element(taken.cbegin(), taken.cend());
        // Past the largest integer there is no next id: the lowest free one from 1 up will do.
        id = highest < largest ? highest + 1 : 1;
    }
    // Ends at once after highest + 1. With 1, 2 and the largest integer taken, it starts at 1 and
    // stops at 3.
    while (taken.contains(id))
        ++id;
    // Recorded before returning, so the next call with the same set cannot hand out this id again.
    taken.insert(id);
    ScreenplayElement renamed = element;
    renamed.setId(id);
    return renamed;
}

JSONArray mergeBeats(const JSONArray& base, const JSONArray& local, const JSONArray& remote, qint64& overlaps)
{
    if (!allCardsKeyed(base) || !allCardsKeyed(local) || !allCardsKeyed(remote))
        return pick(base, local, remote, overlaps);
    return mergeSequence<JSONValue, QString>(
        base, local, remote, [](const JSONValue& card) { return *NativeBeatIdentifier::key(*card.as<JSONObject>()); },
        {}, overlaps);
}

std::optional<JSONValue> mergeJSON(const std::optional<JSONValue>& base, const std::optional<JSONValue>& local,
                                   const std::optional<JSONValue>& remote, int depth, qint64& overlaps)
{
    if (!local && !remote)
        return std::nullopt;
    // With base 1 and local missing, a remote 1 lets the deletion stand without an overlap. A
    // remote 2 falls through to the end, where the deletion still wins but one overlap is counted.
    if (!local) {
        if (!base)
            return remote;
        if (*remote == *base)
            return std::nullopt;
    } else if (!remote) {
        if (!base)
            return local;
        if (*local == *base)
            return std::nullopt;
    } else {
        // Tested before the comparisons with base, so the same change made on both sides is not an
        // overlap.
        if (*local == *remote)
            return local;
        if (base && *local == *base)
            return remote;
        if (base && *remote == *base)
            return local;
        const JSONObject* localObject = local->as<JSONObject>();
        const JSONObject* remoteObject = remote->as<JSONObject>();
        // Each level uses up one of depth. If local changes x and remote changes y inside a nested
        // object, depth 2 from the top keeps both changes; depth 1 reaches the nested object with
        // 0 left, takes local's whole and counts an overlap.
        if (localObject && remoteObject && depth >= 1) {
            const JSONObject* baseObject = base ? base->as<JSONObject>() : nullptr;
            const JSONObject empty;
            // Without a base object every key counts as added: one found on a single side is kept,
            // and one that differs between the sides goes on to a deeper merge or an overlap.
            if (!baseObject)
                baseObject = &empty;
            const auto valueOf = [](const JSONObject& object, const QString& key) -> std::optional<JSONValue> {
                const auto found = object.constFind(key);
                return found == object.cend() ? std::nullopt : std::optional<JSONValue>(*found);
            };
            QSet<QString> keys;
            for (const JSONObject* object : {baseObject, localObject, remoteObject})
                for (auto it = object->cbegin(); it != object->cend(); ++it)
                    keys.insert(it.key());
            JSONObject merged;
            for (const QString& key : keys) {
                auto value = mergeJSON(valueOf(*baseObject, key), valueOf(*localObject, key),
                                       valueOf(*remoteObject, key), depth - 1, overlaps);
                // No value means the key was deleted, so it is left out of the result rather than
                // stored as null.
                if (value)
                    merged.insert(key, std::move(*value));
            }
            return JSONValue(std::move(merged));
        }
    }
    // Changed on both sides with no deeper merge, or deleted on one and changed on the other.
    ++overlaps;
    return local;
}

JSONObject mergeUnknownFields(const JSONObject& base, const JSONObject& local, const JSONObject& remote,
                              qint64& overlaps)
{
    // Keys are gathered from base as well, though one found there alone was deleted on both sides
    // and yields no value below.
    QSet<QString> keys;
    for (const JSONObject* object : {&base, &local, &remote})
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            keys.insert(it.key());
    const auto valueOf = [](const JSONObject& object, const QString& key) -> std::optional<JSONValue> {
        const auto found = object.constFind(key);
        return found == object.cend() ? std::nullopt : std::optional<JSONValue>(*found);
    };
    JSONObject merged;
    for (const QString& key : keys) {
        // Depth 0 rules out a merge inside a value: if both sides changed the same key
        // differently, local's value is kept whole with one overlap.
        if (auto value = mergeJSON(valueOf(base, key), valueOf(local, key), valueOf(remote, key), 0, overlaps))
            merged.insert(key, std::move(*value));
    }
    return merged;
}

} // namespace NativeScriptMerge
