/*
 * Compares a draft with the shared document and tells whether the draft still holds something the
 * document lacks. rootHeads searches the change graph for the state to compare from, and
 * unimportedChanges turns to it when no base of the draft is given. With a base it compares three
 * ways instead. The comparisons run on JSON values made by the small helpers near the end, which
 * ignore list order and, in places, ids. fingerprint reduces a draft to a short name taken from
 * its content, so the same content is recognised again later. Failures travel in one variant,
 * which strandedFailureText turns into text.
 */
#include "shared/model/NativeStrandedDrafts.h"

#include "platform/JsonFields.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace NativeStrandedDrafts {

namespace {

using JsonFields::member;

// The hash of the genesis change, read from its own bytes.
const AutomergeChangeHash& sharedRootHash()
{
    // Parsed on the first call and kept for the life of the process. Bytes that do not hold
    // exactly one change end the process, because rootHeads cannot tell the genesis from a foreign
    // root without this hash.
    static const AutomergeChangeHash hash = [] {
        auto parsed = SharedAutomerge::chunks(SharedAutomerge::sharedRootChange());
        if (!parsed || parsed->size() != 1)
            qFatal("The genesis change does not parse");
        return parsed->first().hash;
    }();
    return hash;
}

// cyrb53 with seed 0 over UTF-16 code units, unsigned 32-bit arithmetic throughout.
quint64 cyrb53(QStringView text)
{
    quint32 h1 = 0xdeadbeefU;
    quint32 h2 = 0x41c6ce57U;
    for (const QChar unit : text) {
        h1 = (h1 ^ unit.unicode()) * 2654435761U;
        h2 = (h2 ^ unit.unicode()) * 1597334677U;
    }
    const quint32 first = ((h1 ^ (h1 >> 16)) * 2246822507U) ^ ((h2 ^ (h2 >> 13)) * 3266489909U);
    // Mixes in the finished `first`, so it has to be computed after it.
    const quint32 second = ((h2 ^ (h2 >> 16)) * 2246822507U) ^ ((first ^ (first >> 13)) * 3266489909U);
    // The low 21 bits of `second` go above the 32 bits of `first`: 21 + 32 = 53 bits, so the
    // largest result is 2^53 - 1.
    return quint64(second & 2097151U) * 4294967296ULL + first;
}

template<typename T> NativeStrandedResult<T> failed(SharedModelError error)
{
    return std::unexpected(NativeStrandedFailure(std::move(error)));
}

// The text form of a JSON value: equal values give equal text.
QString keyText(const JSONValue& value)
{
    auto bytes = JsonWriter::write(value, JsonFormat::canonical());
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("?");
}

// A value that is no list gives an empty map, so null and an empty list compare as equal in
// sameById.
QMap<QString, JSONValue> keyedItems(const JSONValue& value)
{
    QMap<QString, JSONValue> keyed;
    const JSONArray* items = value.as<JSONArray>();
    if (!items)
        return keyed;
    // A later item with the same key replaces the earlier one. Objects without an id share the key
    // of JSON null, so the last of them is the one kept.
    for (const JSONValue& item : *items) {
        if (const JSONObject* object = item.as<JSONObject>())
            keyed.insert(keyText(member(*object, QStringLiteral("id")).value_or(JSONValue())), item);
        else
            keyed.insert(keyText(item), item);
    }
    return keyed;
}

// Makes missing, null and empty settings equal, so a draft that merely lacks them does not count
// as changed.
JSONValue objectOrEmpty(const std::optional<JSONValue>& value)
{
    if (!value || value->isNull())
        return JSONObject();
    return *value;
}

// The items of a collection with their element and scene references taken out.
JSONArray withoutReferences(const JSONValue& collection)
{
    JSONArray items;
    if (const JSONArray* array = collection.as<JSONArray>()) {
        // Taken by value: the references are removed from a copy and the caller's collection keeps
        // them.
        for (JSONValue item : *array) {
            if (JSONObject* object = item.as<JSONObject>()) {
                object->remove(QStringLiteral("elementId"));
                object->remove(QStringLiteral("sceneId"));
            }
            items.append(std::move(item));
        }
    }
    return items;
}

} // namespace

// Asking for the changes since empty heads yields the whole history, as a map from each change to
// those it depends on. For a history G, then S on G, then A on S, with G the genesis, the result
// is S; if G were any other change, the result would be G itself.
NativeStrandedResult<AutomergeHeads> rootHeads(AutomergeDocument& doc)
{
    auto bytes = doc.encodeChangesSince(AutomergeHeads());
    if (!bytes)
        return failed<AutomergeHeads>(bytes.error());
    auto graph = SharedAutomerge::changes(*bytes);
    if (!graph)
        return failed<AutomergeHeads>(graph.error());
    QList<AutomergeChangeHash> roots;
    for (auto it = graph->cbegin(); it != graph->cend(); ++it)
        if (it->isEmpty())
            roots.append(it.key());
    if (roots.size() != 1)
        return std::unexpected(NativeStrandedDraftsError::noSingleRoot);
    const AutomergeChangeHash root = roots.first();
    if (root != sharedRootHash())
        return AutomergeHeads{root};
    QList<AutomergeChangeHash> onRoot;
    for (auto it = graph->cbegin(); it != graph->cend(); ++it)
        if (it->size() == 1 && it->first() == root)
            onRoot.append(it.key());
    // Fails both when nothing follows the genesis yet and when two changes were made directly on
    // it, since neither leaves one starting state.
    if (onRoot.size() != 1)
        return std::unexpected(NativeStrandedDraftsError::noSingleRoot);
    return AutomergeHeads{onRoot.first()};
}

QString fingerprint(const QuirewellDocumentModel& draft)
{
    JsonWriter writer(JsonFormat{JsonFormat::Layout::Compact, false, false});
    draft.write(writer);
    JSONObject object;
    if (auto bytes = writer.finish())
        if (auto parsed = JsonReader::read(*bytes); parsed && parsed->is<JSONObject>())
            object = *parsed->as<JSONObject>();
    // These keys are left out, so two saves that differ in nothing else get the same fingerprint
    // and count as the same draft.
    for (const char16_t* key : {u"id", u"lineage", u"updatedAt", u"stats"})
        object.remove(QString::fromUtf16(key));
    // Whatever this writes must never change: the fingerprint names the draft in every member's copy.
    auto canonical = JsonWriter::write(object, JsonFormat{JsonFormat::Layout::Compact, true, false});
    return fingerprintOfText(canonical ? QString::fromUtf8(*canonical) : QString());
}

QString fingerprintOfText(QStringView canonical)
{
    return QString::number(canonical.size()) + u':' + QString::number(cyrb53(canonical), 36);
}

NativeStrandedResult<bool> unimportedChanges(AutomergeDocument& doc, const QuirewellDocumentModel& draft,
                                             const std::optional<QuirewellDocumentModel>& base)
{
    auto current = NativeSharedScriptModel::quirewellModel(doc, draft.id, true);
    if (!current)
        return failed<bool>(current.error());
    if (base) {
        const QList<std::tuple<JSONValue, JSONValue, JSONValue>> collections{
            {current->beats, draft.beats, base->beats},
            {json(current->notes), json(draft.notes), json(base->notes)},
            {current->revisions, draft.revisions, base->revisions}};
        // A collection counts when the draft's differs from both others: equal to `now` means it
        // is already there, equal to `was` means the draft did not touch it. With ids was {1} and
        // mine {1, 2}, now {1} returns true, while now {1, 2} goes on to the next collection.
        for (const auto& [now, mine, was] : collections)
            if (!sameById(now, mine) && !sameById(was, mine))
                return true;
        // Title, title page and settings are not compared here: where both sides changed one, the import
        // keeps the shared value, and the draft's would never show.
        return false;
    }

    auto root = rootHeads(doc);
    if (!root)
        return std::unexpected(root.error());
    // Without a base, title, title page and settings are compared with the state at the root
    // heads, so a later change to them in the shared document is not taken for a change of the
    // draft.
    auto fork = SharedAutomerge::fork(doc, *root);
    if (!fork)
        return failed<bool>(fork.error());
    auto shared = NativeSharedScriptModel::quirewellModel(*fork, draft.id, true);
    if (!shared)
        return failed<bool>(shared.error());
    if (shared->meta.title != draft.meta.title || shared->titlePage != draft.titlePage
        || objectOrEmpty(shared->documentSettings) != objectOrEmpty(draft.documentSettings))
        return true;
    const QList<std::pair<JSONValue, JSONValue>> collections{{current->beats, draft.beats},
                                                             {json(current->notes), json(draft.notes)},
                                                             {current->revisions, draft.revisions}};
    // Collections are compared with the current state, and in one direction: items the document
    // has beyond the draft's do not count. An item that differs just in its element or scene
    // reference counts as shown.
    for (const auto& [now, mine] : collections) {
        const JSONArray shown = withoutReferences(now);
        for (const JSONValue& item : withoutReferences(mine))
            if (!shown.contains(item))
                return true;
    }
    return false;
}

QHash<qint64, ScreenplayElement> firstById(const QList<ScreenplayElement>& lines)
{
    QHash<qint64, ScreenplayElement> byId;
    byId.reserve(lines.size());
    // QHash::insert would replace the earlier line, so the check is what makes the first one win.
    for (const ScreenplayElement& line : lines)
        if (!byId.contains(line.id()))
            byId.insert(line.id(), line);
    return byId;
}

QList<QString> contentKeys(std::initializer_list<JSONObject> objects)
{
    QSet<QString> keys;
    for (const JSONObject& object : objects)
        for (auto it = object.cbegin(); it != object.cend(); ++it)
            keys.insert(it.key());
    // A QSet has no fixed order; sorting gives callers the same sequence on every run.
    QList<QString> sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::optional<ScreenplayElement> element(JSONObject object, qint64 id)
{
    // Overwrites any id the object already carries. A double holds whole numbers exactly up to
    // 2^53.
    object.insert(QStringLiteral("id"), JSONValue(double(id)));
    auto decoded = ScreenplayElement::read(JSONValue(std::move(object)), QStringLiteral("element"));
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

JSONValue json(const ScreenplayElement& line)
{
    auto value = SharedAutomergeValues::canonicalJSON(line);
    return value ? *value : JSONValue();
}

JSONValue json(const QList<ScreenplayScriptNote>& notes)
{
    JsonWriter writer(JsonFormat::canonical());
    writer.beginArray();
    for (const ScreenplayScriptNote& note : notes)
        note.write(writer);
    writer.endArray();
    auto bytes = writer.finish();
    if (!bytes)
        return JSONValue();
    auto value = JsonReader::read(*bytes);
    return value ? *value : JSONValue();
}

bool sameById(const JSONValue& a, const JSONValue& b)
{
    return keyedItems(a) == keyedItems(b);
}

bool sameLines(const QList<ScreenplayElement>& a, const QList<ScreenplayElement>& b)
{
    // Lines beyond the shorter list are not looked at: with 3 and 5 lines, indexes 0 to 2 are
    // compared. A caller that needs equal lengths has to check them itself.
    const qsizetype count = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Elements sharing storage are the same value, which spares unchanged lines the costly
        // trip through JSON.
        if (a[i].sharesStorageWith(b[i]))
            continue;
        if (a[i].id() != b[i].id() || !sameUnits(a[i].text(), b[i].text()))
            return false;
        JSONValue x = json(a[i]);
        JSONValue y = json(b[i]);
        // The ids were compared as integers above, so they are dropped here. An element that did
        // not become an object is treated as having no further fields.
        for (JSONValue* fields : {&x, &y}) {
            if (JSONObject* object = fields->as<JSONObject>())
                object->remove(QStringLiteral("id"));
            else
                *fields = JSONObject();
        }
        if (x != y)
            return false;
    }
    return true;
}

} // namespace NativeStrandedDrafts

QString strandedFailureText(const NativeStrandedFailure& failure)
{
    if (std::holds_alternative<NativeStrandedDraftsError>(failure))
        return QStringLiteral("no single root change");
    if (const auto* engine = std::get_if<NativeSharedEngineError>(&failure))
        return QStringLiteral("engine refused (%1)").arg(int(engine->kind));
    // With the other two alternatives ruled out, the variant holds a SharedModelError here.
    return sharedModelErrorText(std::get<SharedModelError>(failure));
}
