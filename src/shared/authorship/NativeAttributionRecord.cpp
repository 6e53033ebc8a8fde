/*
 * Carries the authorship record between JSON, hash strings and Automerge heads. Both strings()
 * forms write hashes in lowercase and sorted, and fromJson accepts only lowercase ones. Reading is
 * strict about the outer shape but drops single bad entries, while heads() gives up on the first
 * hash that does not read.
 */
#include "shared/authorship/NativeAttributionRecord.h"

#include "shared/authorship/NativeAttribution.h"

#include <algorithm>

namespace {

// Uppercase digits are refused, in line with the lowercase that strings() writes.
bool isHashText(const QString& text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace

std::optional<AutomergeHeads> NativeAttributionRecord::heads() const
{
    if (seenHeads.isEmpty())
        return std::nullopt;
    QList<AutomergeChangeHash> hashes;
    for (const QString& text : seenHeads) {
        auto hash = AutomergeChangeHash::fromHex(text);
        // Leaving out one bad hash would yield heads that name another point of the history, so
        // the whole result is dropped.
        if (!hash)
            return std::nullopt;
        hashes.append(*hash);
    }
    return AutomergeHeads(hashes);
}

QStringList NativeAttributionRecord::strings(const QSet<AutomergeChangeHash>& hashes)
{
    QStringList texts;
    texts.reserve(hashes.size());
    for (const auto& hash : hashes)
        texts.append(hash.hex().toLower());
    // A QSet has no fixed order. Sorting gives equal sets equal lists, which the record's
    // comparison needs since it compares element by element.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Passing through a set also removes repeated heads.
QStringList NativeAttributionRecord::strings(const AutomergeHeads& heads)
{
    return strings(QSet<AutomergeChangeHash>(heads.begin(), heads.end()));
}

JSONObject NativeAttributionRecord::toJson() const
{
    JSONArray entries;
    for (const auto& item : evidence)
        entries.append(JSONObject{{QStringLiteral("actor"), item.actor},
                                  {QStringLiteral("authorId"), item.authorId},
                                  {QStringLiteral("snapshot"), item.snapshot}});
    JSONArray heads;
    for (const QString& head : seenHeads)
        heads.append(head);
    return {{QStringLiteral("evidence"), entries}, {QStringLiteral("seenHeads"), heads}};
}

std::optional<NativeAttributionRecord> NativeAttributionRecord::fromJson(const JSONValue& value)
{
    const auto* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto evidence = object->value(QStringLiteral("evidence"));
    const auto heads = object->value(QStringLiteral("seenHeads"));
    if (!evidence.is<JSONArray>() || !heads.is<JSONArray>())
        return std::nullopt;
    NativeAttributionRecord record;
    for (const JSONValue& item : *evidence.as<JSONArray>()) {
        const auto* entry = item.as<JSONObject>();
        if (!entry)
            continue;
        // Named locals keep the values alive while the pointers taken from them below are in use.
        const JSONValue actorValue = entry->value(QStringLiteral("actor"));
        const JSONValue authorValue = entry->value(QStringLiteral("authorId"));
        const JSONValue snapshotValue = entry->value(QStringLiteral("snapshot"));
        const auto* actor = actorValue.as<QString>();
        const auto* author = authorValue.as<QString>();
        const auto* snapshot = snapshotValue.as<bool>();
        if (!actor || !author || !snapshot)
            continue;
        // An empty author id is accepted on a snapshot entry only; with snapshot false the entry
        // is dropped.
        if (!NativeAttribution::isActorId(*actor) || (!*snapshot && author->isEmpty()))
            continue;
        record.evidence.append({*actor, *author, *snapshot});
    }
    for (const JSONValue& item : *heads.as<JSONArray>()) {
        if (const auto* text = item.as<QString>(); text && isHashText(*text))
            record.seenHeads.append(*text);
    }
    return record;
}
