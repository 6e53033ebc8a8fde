/*
 * Turns a script's document-level fields into comparable JSON and writes the difference between
 * two such states into the shared document. Script assist and notes pass through the canonical
 * writer and reader, so both sides of a comparison have one form. The edit goes through title,
 * title page, settings, script assist and notes in that order, takes or makes a field's root map
 * only once the field differs, and walks down from it with a rule for what may be deleted. An
 * error ends it at once, with earlier writes left in the open change.
 */
#include "shared/model/NativeDocumentFields.h"

#include "model/NativeTypedKey.h"
#include "platform/JsonFields.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedKeyOrder.h"
#include "shared/model/SharedText.h"

#include <cmath>
#include <functional>

namespace {

// Gives nothing when either writing or reading back fails; the constructor then leaves script
// assist unset, and an unset script assist is never written by the edits below.
std::optional<JSONValue> reencoded(const std::function<void(JsonWriter&)>& write)
{
    JsonWriter writer(JsonFormat::canonical());
    write(writer);
    auto bytes = writer.finish();
    if (!bytes)
        return std::nullopt;
    auto value = JsonReader::read(*bytes);
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace

NativeDocumentFields::NativeDocumentFields(const QuirewellDocumentModel& model)
    : title(model.meta.title)
    , titlePage(model.titlePage)
    , settings(model.documentSettings)
    , notes(model.notes)
{
    if (model.scriptAssist)
        scriptAssist = reencoded([&](JsonWriter& writer) { model.scriptAssist->write(writer); });
}

JSONObject NativeDocumentFields::keyedNotes(const QList<ScreenplayScriptNote>& notes)
{
    auto array = reencoded([&](JsonWriter& writer) {
        writer.beginArray();
        for (const ScreenplayScriptNote& note : notes)
            note.write(writer);
        writer.endArray();
    });
    JSONObject keyed;
    if (!array || !array->is<JSONArray>())
        return keyed;
    for (const JSONValue& item : *array->as<JSONArray>()) {
        const JSONObject* object = item.as<JSONObject>();
        if (!object || object->isEmpty() || !object->contains(u"id"_qs))
            continue;
        const JSONValue id = object->value(u"id"_qs);
        // The typed key is made from the id, which has to be a string or a number. A note that
        // fails here is missing from both comparison and writing.
        if (!id.is<QString>() && !id.is<double>())
            continue;
        if (auto key = NativeTypedKey::key(id))
            keyed.insert(*key, item);
    }
    return keyed;
}

bool operator==(const NativeDocumentFields& a, const NativeDocumentFields& b)
{
    // Titles compare as the platform compares text: canonically equivalent forms are equal.
    return a.title.normalized(QString::NormalizationForm_C) == b.title.normalized(QString::NormalizationForm_C)
        && a.titlePage == b.titlePage && a.settings == b.settings && a.notes == b.notes
        && a.scriptAssist == b.scriptAssist;
}

namespace NativeDocumentFieldEdits {

namespace {

using SharedAutomergeValues::objectOf;

using KeyPath = QStringList;
using CanRemove = std::function<bool(const KeyPath&)>;
using JsonFields::member;
using NativeElementEdits::sameValue;

// Fetches a root map, making it when the key is missing or holds another kind of value. Call it
// only once a difference is known, because it may write.
SharedResult<AutomergeObjectId> map(AutomergeDocument& doc, const QString& key)
{
    auto value = doc.get(AutomergeObjectId::root(), key);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    if (auto existing = objectOf(*value, AutomergeObjectType::Map))
        return *existing;
    auto made = doc.putObject(AutomergeObjectId::root(), key, AutomergeObjectType::Map);
    if (!made)
        return std::unexpected(SharedModelError(made.error()));
    return *made;
}

// The splice is worked out from the text the document holds now, not from the text before the
// edit, so the object reads exactly `text` afterwards. A plain string or a missing value gives way
// to a new text object, which stays empty for an empty text.
SharedResult<void> writeText(AutomergeDocument& doc, const AutomergeObjectId& m, const QString& key,
                             const QString& text)
{
    auto value = doc.get(m, key);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    if (auto object = objectOf(*value, AutomergeObjectType::Text)) {
        auto current = doc.text(*object);
        if (!current)
            return std::unexpected(SharedModelError(current.error()));
        const NativeSplice s = NativeTextDiff::splice(*current, text);
        if (s.remove > 0 || !s.insert.isEmpty())
            if (auto spliced = doc.splice(*object, s.index, s.remove, s.insert); !spliced)
                return std::unexpected(SharedModelError(spliced.error()));
        return {};
    }
    auto made = doc.putObject(m, key, AutomergeObjectType::Text);
    if (!made)
        return std::unexpected(SharedModelError(made.error()));
    if (!text.isEmpty())
        if (auto spliced = doc.splice(*made, 0, 0, text); !spliced)
            return std::unexpected(SharedModelError(spliced.error()));
    return {};
}

// Goes through both versions in sorted key order and touches only keys whose values differ, so a
// field that only another writer changed keeps that writer's value. `path` holds the keys from the
// map the walk began at down to `m`, and `canRemove` gets the full path of a key that is gone from
// `after`. Text keys count at this level alone; the recursion passes none.
SharedResult<void> write(AutomergeDocument& doc, const AutomergeObjectId& m, const JSONObject& before,
                         const JSONObject& after, const QSet<QString>& textKeys, const KeyPath& path,
                         const CanRemove& canRemove)
{
    for (const QString& key : SharedKeyOrder::sortedUnion(before, after)) {
        const auto b = member(before, key);
        const auto a = member(after, key);
        if (sameValue(b, a))
            continue;
        if (a && a->is<QString>() && textKeys.contains(key)) {
            if (auto written = writeText(doc, m, key, *a->as<QString>()); !written)
                return written;
            continue;
        }
        if (!a) {
            if (b && b->is<JSONObject>())
                continue; // a nested map is never deleted
            // A key the rule refuses stays in the document though `after` lacks it.
            if (canRemove(path + KeyPath{key})) {
                auto present = doc.get(m, key);
                if (!present)
                    return std::unexpected(SharedModelError(present.error()));
                // Another writer may have removed the key already, so it is looked up before the
                // removal.
                if (*present)
                    if (auto removed = doc.remove(m, key); !removed)
                        return std::unexpected(SharedModelError(removed.error()));
            }
            continue;
        }
        // Two objects are merged member by member in the stored map, so members this edit leaves
        // alone survive there. From {x: 1, y: 2} to {x: 1, y: 3} only y is written.
        if (b && b->is<JSONObject>() && a->is<JSONObject>()) {
            auto value = doc.get(m, key);
            if (!value)
                return std::unexpected(SharedModelError(value.error()));
            auto inner = objectOf(*value, AutomergeObjectType::Map);
            if (!inner) {
                auto made = doc.putObject(m, key, AutomergeObjectType::Map);
                if (!made)
                    return std::unexpected(SharedModelError(made.error()));
                inner = *made;
            }
            if (auto written =
                    write(doc, *inner, *b->as<JSONObject>(), *a->as<JSONObject>(), {}, path + KeyPath{key}, canRemove);
                !written)
                return written;
            continue;
        }
        // Reached by a value that is new or changed its kind, and by a changed scalar or array:
        // these are written as a whole.
        if (auto written = NativeSharedScriptModel::putWhole(doc, m, key, *a, textKeys); !written)
            return written;
    }
    return {};
}

// An absent value and a non-object both count as an empty object, so the walk sees each key of the
// other side as added or removed.
JSONObject objectOrEmpty(const std::optional<JSONValue>& value)
{
    if (value && value->is<JSONObject>())
        return *value->as<JSONObject>();
    return {};
}

// The settings group comes first, then the keys in it that may be deleted. A group not listed here
// gives an empty set, so nothing in it can go.
const QMap<QString, QSet<QString>>& removableSettings()
{
    static const QMap<QString, QSet<QString>> table{
        {u"continuations"_qs,
         {u"dialogueContinuedText"_qs, u"dialogueMoreText"_qs, u"sceneContinuedBottomText"_qs,
          u"sceneContinuedTopText"_qs, u"showDialogueContinued"_qs, u"showDialogueMore"_qs, u"showSceneContinueds"_qs}},
        {u"headerFooter"_qs,
         {u"footerText"_qs, u"headerText"_qs, u"showFooter"_qs, u"showFooterOnQuirewell"_qs, u"showHeader"_qs,
          u"showHeaderOnQuirewell"_qs, u"startingPageNumber"_qs}},
        {u"layout"_qs,
         {u"footerMarginIn"_qs, u"headerMarginIn"_qs, u"paperType"_qs, u"pageColor"_qs, u"textBottomMarginIn"_qs,
          u"textColor"_qs, u"textTopMarginIn"_qs}},
        {u"options"_qs, {u"breakDialogueAndActionAtSentences"_qs, u"enableSmartQuotes"_qs, u"lineSpacing"_qs}},
        {u"watermark"_qs, {u"text"_qs}},
    };
    return table;
}

} // namespace

SharedResult<void> apply(AutomergeDocument& doc, const NativeDocumentFields& before, const NativeDocumentFields& after)
{
    // Compared by code units, which is stricter than operator==: "é" as U+00E9 and as U+0065
    // U+0301 are equal there, but are a change to be written here.
    if (!sameUnits(before.title, after.title)) {
        auto meta = map(doc, u"meta"_qs);
        if (!meta)
            return std::unexpected(meta.error());
        if (auto put = doc.put(*meta, u"title"_qs, after.title); !put)
            return std::unexpected(SharedModelError(put.error()));
    }
    if (!sameValue(before.titlePage, after.titlePage)) {
        auto page = map(doc, u"titlePage"_qs);
        if (!page)
            return std::unexpected(page.error());
        // Only a path of one key passes, so a key of the same name inside a nested object stays.
        const CanRemove imageKeys = [](const KeyPath& path) {
            return path.size() == 1 && (path[0] == u"imageDataUrl" || path[0] == u"imageName");
        };
        if (auto written =
                write(doc, *page, objectOrEmpty(before.titlePage), objectOrEmpty(after.titlePage), {}, {}, imageKeys);
            !written)
            return written;
    }
    if (after.settings) {
        if (!sameValue(before.settings, after.settings)) {
            auto settings = map(doc, u"documentSettings"_qs);
            if (!settings)
                return std::unexpected(settings.error());
            // Settings lie one level down: {layout, paperType} has two keys and passes, while
            // {layout} alone does not. Scene colours have free names, so each key directly below
            // sceneColors passes.
            const CanRemove listed = [](const KeyPath& path) {
                return path.size() == 2
                    && (path[0] == u"sceneColors" || removableSettings().value(path[0]).contains(path[1]));
            };
            if (auto written = write(doc, *settings, objectOrEmpty(before.settings), objectOrEmpty(after.settings), {},
                                     {}, listed);
                !written)
                return written;
        }
    } else {
        // Settings that are gone altogether take only the scene colours with them; the other
        // groups stay as stored.
        const JSONObject was = objectOrEmpty(before.settings);
        const JSONObject colors = objectOrEmpty(member(was, u"sceneColors"_qs));
        if (!was.isEmpty() && !colors.isEmpty()) {
            auto settings = map(doc, u"documentSettings"_qs);
            if (!settings)
                return std::unexpected(settings.error());
            const CanRemove colorKeys = [](const KeyPath& path) {
                return path.size() == 2 && path[0] == u"sceneColors";
            };
            // The two small objects make the walk descend into sceneColors and remove each colour
            // `before` had: {s1: red} against {} gives the path {sceneColors, s1}. A colour
            // another writer added is in neither object and stays.
            if (auto written = write(doc, *settings, JSONObject{{u"sceneColors"_qs, colors}},
                                     JSONObject{{u"sceneColors"_qs, JSONObject()}}, {}, {}, colorKeys);
                !written)
                return written;
        }
    }
    // No script assist in `after` leaves the stored one as it is, and the rule below refuses each
    // removal inside it.
    if (after.scriptAssist && !sameValue(before.scriptAssist, after.scriptAssist)) {
        auto assist = map(doc, u"scriptAssist"_qs);
        if (!assist)
            return std::unexpected(assist.error());
        if (auto written = write(doc, *assist, objectOrEmpty(before.scriptAssist), objectOrEmpty(after.scriptAssist),
                                 {}, {}, [](const KeyPath&) { return false; });
            !written)
            return written;
    }
    // Keyed by id, the notes lose their order, so merely reordering notes with distinct ids makes
    // no write.
    const JSONObject b = NativeDocumentFields::keyedNotes(before.notes);
    const JSONObject a = NativeDocumentFields::keyedNotes(after.notes);
    if (sameValue(JSONValue(b), JSONValue(a)))
        return {};
    auto notes = map(doc, u"notes"_qs);
    if (!notes)
        return std::unexpected(notes.error());
    const QSet<QString> body{u"body"_qs};
    for (const QString& key : SharedKeyOrder::sortedUnion(b, a)) {
        const auto was = member(b, key);
        const auto now = member(a, key);
        if (sameValue(was, now))
            continue;
        auto stored = doc.get(*notes, key);
        if (!stored)
            return std::unexpected(SharedModelError(stored.error()));
        if (!now) {
            if (*stored)
                if (auto removed = doc.remove(*notes, key); !removed)
                    return std::unexpected(SharedModelError(removed.error()));
            continue;
        }
        auto noteMap = objectOf(*stored, AutomergeObjectType::Map);
        // Field by field needs the note on both sides and its map in the document. If another
        // writer removed the note while this edit changed it, the map is missing and the whole
        // note is written again below.
        if (was && was->is<JSONObject>() && now->is<JSONObject>() && noteMap) {
            if (auto written = write(doc, *noteMap, *was->as<JSONObject>(), *now->as<JSONObject>(), body, {},
                                     [](const KeyPath&) { return true; });
                !written)
                return written;
            continue;
        }
        if (auto written = NativeSharedScriptModel::putWhole(doc, *notes, key, *now, body); !written)
            return written;
    }
    return {};
}

} // namespace NativeDocumentFieldEdits
