/*
 * Converts a script between its plain model and an Automerge document, in both directions.
 * Creation checks and keys the cards and notes first, then records the script as one batch of
 * edits, applies it and commits it. Reading walks the root's entries, sorts them into known,
 * shared and unknown fields, hides deleted lines and rebuilds the model. The recording helpers
 * only collect edits, which reach the document when the batch is applied; apart from creation, the
 * writing functions leave the commit to their caller. Element lines can be read from the document
 * piece by piece or from a tree fetched in one call, and both forms must follow the same
 * visibility rules.
 */
#include "shared/model/NativeSharedScriptModel.h"

#include "automerge/AutomergeEdits.h"
#include "automerge/AutomergeHost.h"
#include "model/NativeBeatIdentifier.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "model/NativeTitlePage.h"
#include "model/NativeTypedKey.h"
#include "platform/Iso8601.h"
#include "platform/JsonFields.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedKeyOrder.h"
#include "shared/model/SharedText.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace NativeSharedScriptModel {

using SharedKeyOrder::sortedKeys;

// Root keys with these names belong to the model itself. Creation does not copy them as unknown
// fields, and reading does not report them as such, so a name added here needs its own handling in
// both directions.
const QSet<QString>& documentFields()
{
    static const QSet<QString> keys{
        u"app"_qs,       u"beatBoardUnit"_qs, u"beats"_qs,  u"createdAt"_qs, u"documentSettings"_qs, u"elements"_qs,
        u"id"_qs,        u"lineage"_qs,       u"meta"_qs,   u"notes"_qs,     u"revisions"_qs,        u"stats"_qs,
        u"titlePage"_qs, u"updatedAt"_qs,     u"version"_qs};
    return keys;
}

// Root keys that exist only in the shared form. They are kept out of the model's unknown fields on
// reading, and values a model brings under these names are not copied in on creation.
const QSet<QString>& sharedFields()
{
    static const QSet<QString> keys{u"actors"_qs, u"membership"_qs, u"schema"_qs};
    return keys;
}

// Fields that record an element's deletion and competing versions. They are stripped from incoming
// elements and never appear among the visible fields.
const QSet<QString>& elementBookkeeping()
{
    static const QSet<QString> keys{u"deletedAs"_qs, u"versions"_qs, u"chosen"_qs};
    return keys;
}

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

// Keys with this prefix are skipped both when creating and when reading, so they neither enter a
// new document nor show up as unknown fields.
bool isStrandedKey(const QString& key)
{
    return key.startsWith(u"strandedImport:");
}

SharedResult<JSONValue> modelJSON(const QuirewellDocumentModel& model)
{
    return SharedAutomergeValues::canonicalJSON(model);
}

using Target = AutomergeEdits::Target;

// Declared ahead because filling and recording a value call each other for nested maps and lists.
void recordFill(AutomergeEdits& edits, const Target& map, const JSONObject& object, const QSet<QString>& textKeys);
void recordFill(AutomergeEdits& edits, const Target& list, const JSONArray& array);

// The text keys apply to this level only: nested maps are filled with an empty set, so a "text"
// field deeper down becomes a plain string. The inserted flag only affects how a number is stored.
void recordValue(AutomergeEdits& edits, const Target& map, const QString& key, const JSONValue& value,
                 const QSet<QString>& textKeys, bool inserted)
{
    if (const JSONObject* object = value.as<JSONObject>())
        recordFill(edits, edits.putObject(map, key, AutomergeObjectType::Map), *object, {});
    else if (const JSONArray* array = value.as<JSONArray>())
        recordFill(edits, edits.putObject(map, key, AutomergeObjectType::List), *array);
    else if (const QString* text = value.as<QString>(); text && textKeys.contains(key)) {
        // The text object is made even for an empty string, so the field has the same kind whether
        // or not it has content. Only the splice is skipped.
        const Target made = edits.putObject(map, key, AutomergeObjectType::Text);
        if (!text->isEmpty())
            edits.splice(made, 0, 0, *text);
    } else
        edits.put(map, key, scalar(value, inserted));
}

void recordFill(AutomergeEdits& edits, const Target& map, const JSONObject& object, const QSet<QString>& textKeys)
{
    // Sorted keys make the order of the recorded edits depend on the object's content rather than
    // on how it iterates.
    for (const QString& key : sortedKeys(object))
        recordValue(edits, map, key, object.value(key), textKeys, true);
}

void recordFill(AutomergeEdits& edits, const Target& list, const JSONArray& array)
{
    // Each item goes in at its own index, which appends when the list starts empty. In a list that
    // already has items, the new ones would land in front of them.
    for (qsizetype i = 0; i < array.size(); ++i) {
        const JSONValue& item = array[i];
        if (const JSONObject* object = item.as<JSONObject>())
            recordFill(edits, edits.insertObject(list, i, AutomergeObjectType::Map), *object, {});
        else if (const JSONArray* inner = item.as<JSONArray>())
            recordFill(edits, edits.insertObject(list, i, AutomergeObjectType::List), *inner);
        else
            edits.insert(list, i, scalar(item, true));
    }
}

SharedResult<void> applied(AutomergeDocument& doc, const AutomergeEdits& edits)
{
    if (auto made = doc.apply(edits); !made)
        return std::unexpected(SharedModelError(made.error()));
    return {};
}

// The visible cards of the board in board order.
SharedResult<JSONArray> cards(const AutomergeDocument& doc)
{
    auto shown = NativeBeatBoardEdits::cards(doc);
    if (!shown)
        return std::unexpected(shown.error());
    JSONArray result;
    result.reserve(shown->size());
    for (JSONObject& card : *shown)
        result.append(std::move(card));
    return result;
}

// Turns a typed map key back into an id: "number:12" gives the number 12 and "string:12" gives the
// text "12". A key such as "number:abc", or one whose number is not finite, is returned whole as
// text. There is a value on every path, which the reader of notes relies on when it dereferences
// the result.
std::optional<JSONValue> fallbackId(const QString& key)
{
    if (key.startsWith(u"number:")) {
        bool ok = false;
        const double number = key.mid(7).toDouble(&ok);
        if (ok && std::isfinite(number))
            return JSONValue(number);
    } else if (key.startsWith(u"string:")) {
        return JSONValue(key.mid(7));
    }
    return JSONValue(key);
}

// Text used to order ids that are not numbers. Objects and arrays all map to the same text and so
// tie with one another, while null and missing ids become empty and sort first. Numbers never need
// this, as compareIds settles them earlier.
QString idText(const std::optional<JSONValue>& value)
{
    if (!value)
        return {};
    if (const QString* s = value->as<QString>())
        return *s;
    if (const bool* b = value->as<bool>())
        return *b ? u"true"_qs : u"false"_qs;
    if (value->is<JSONObject>() || value->is<JSONArray>())
        return u"[object Object]"_qs;
    return {};
}

// Compares by UTF-16 code units without regard to locale, so the order is the same on every
// machine. The result is reduced to -1, 0 or 1.
int compareUnits(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// A whole number in the safe integer range is stored as an integer, otherwise as a double. When
// inserted is true, zero and negative numbers also stay doubles: 3 becomes the integer 3 either
// way, but -2 becomes an integer only when inserted is false. Anything that is not a string,
// boolean or number becomes null, so containers must be handled before this is called.
AutomergeScalar scalar(const JSONValue& value, bool inserted)
{
    if (const QString* s = value.as<QString>())
        return *s;
    if (const bool* b = value.as<bool>())
        return *b;
    if (const double* x = value.as<double>()) {
        if (JsonFields::whole(*x, JsonFields::IntegerRange::safe()) && (!inserted || *x > 0))
            return qint64(*x);
        return *x;
    }
    return nullptr;
}

// Adds to a map that already exists: keys absent from the object are left as they are, and keys
// present in it are overwritten. The text keys count for the object's own fields only.
SharedResult<void> fill(AutomergeDocument& doc, const AutomergeObjectId& map, const JSONObject& object,
                        const QSet<QString>& textKeys)
{
    AutomergeEdits edits;
    recordFill(edits, AutomergeEdits::existing(map), object, textKeys);
    return applied(doc, edits);
}

// Expects an empty list, because items are inserted from index 0 upward.
SharedResult<void> fill(AutomergeDocument& doc, const AutomergeObjectId& list, const JSONArray& array)
{
    AutomergeEdits edits;
    recordFill(edits, AutomergeEdits::existing(list), array);
    return applied(doc, edits);
}

// The objects keep their order and form one unbroken run: with index 5 and three objects they take
// positions 5, 6 and 7, and whatever stood at 5 moves to 8.
SharedResult<void> insertFilled(AutomergeDocument& doc, const AutomergeObjectId& list, qint64 index,
                                const QList<JSONObject>& objects, const QSet<QString>& textKeys)
{
    AutomergeEdits edits;
    const Target target = AutomergeEdits::existing(list);
    for (qsizetype k = 0; k < objects.size(); ++k)
        recordFill(edits, edits.insertObject(target, index + k, AutomergeObjectType::Map), objects[k], textKeys);
    return applied(doc, edits);
}

// Replaces whatever the key held with a new value instead of merging into it. For an object, the
// text keys name fields inside that object, not the key itself. For any other value they are
// ignored, so a string becomes a plain string scalar.
SharedResult<void> putWhole(AutomergeDocument& doc, const AutomergeObjectId& map, const QString& key,
                            const JSONValue& value, const QSet<QString>& textKeys)
{
    AutomergeEdits edits;
    const Target target = AutomergeEdits::existing(map);
    // Numbers inside the object are recorded as inserted, while a number put directly under the
    // key is not. A 0 is thus stored as a double in the first case and as an integer in the
    // second.
    if (const JSONObject* object = value.as<JSONObject>())
        recordFill(edits, edits.putObject(target, key, AutomergeObjectType::Map), *object, textKeys);
    else
        recordValue(edits, target, key, value, {}, false);
    return applied(doc, edits);
}

// The model's cards, notes and elements are checked and prepared before the engine is asked for a
// document, so a model that is refused creates nothing. On success the returned document already
// holds the whole script in a commit.
SharedResult<AutomergeDocument> create(const QuirewellDocumentModel& model, const QString& rootUserId,
                                       const QString& rootEmail, const std::optional<AutomergeActorId>& actor,
                                       const QDateTime& time, bool onSharedRoot)
{
    using E = NativeSharedScriptModelError;
    // The root user becomes the owner and sole member, under this id as a map key, so it cannot be
    // empty.
    if (rootUserId.isEmpty())
        return std::unexpected(SharedModelError(E{E::Kind::NoRoot, {}}));
    auto json = modelJSON(model);
    if (!json)
        return std::unexpected(json.error());
    const JSONObject* modelObject = json->as<JSONObject>();
    if (!modelObject)
        return std::unexpected(SharedModelError(E::notAScript(u"document"_qs)));

    // Cards under their typed keys, ordered by their place when they carry none.
    const JSONValue beatsValue = modelObject->value(u"beats"_qs);
    // Repair runs before the checks below, which judge its output rather than the model's raw
    // cards. A "beats" value that is not an array counts as no cards.
    const JSONArray beats =
        NativeBeatIdentifier::repair(beatsValue.is<JSONArray>() ? *beatsValue.as<JSONArray>() : JSONArray());
    QMap<QString, JSONObject> cardsByKey;
    for (qsizetype i = 0; i < beats.size(); ++i) {
        const JSONObject* card = beats[i].as<JSONObject>();
        if (!card || card->isEmpty() || !card->contains(u"id"_qs))
            return std::unexpected(SharedModelError(E{E::Kind::BeatWithoutId, {}}));
        auto key = NativeTypedKey::key(card->value(u"id"_qs));
        if (!key)
            return std::unexpected(SharedModelError(E{E::Kind::BeatWithoutId, {}}));
        // Cards are stored in a map, so a second card with the same typed key would silently
        // replace the first. Creation is refused instead.
        if (cardsByKey.contains(*key))
            return std::unexpected(SharedModelError(E{E::Kind::BeatsShareAnId, {}}));
        JSONObject stored = *card;
        // The map does not keep the array's sequence, so a card without an order, or with a null
        // one, takes its index: the third card gets 2. An order already present is kept, even if
        // it disagrees with the position.
        if (!stored.contains(u"order"_qs) || stored.value(u"order"_qs).isNull())
            stored.insert(u"order"_qs, JSONValue(double(i)));
        // Deletion and restoration marks are dropped, so cards start in the new document without
        // any such state.
        stored.remove(u"deletedAs"_qs);
        stored.remove(u"restored"_qs);
        cardsByKey.insert(*key, stored);
    }

    const JSONValue notesValue = modelObject->value(u"notes"_qs);
    const JSONArray notes = notesValue.is<JSONArray>() ? *notesValue.as<JSONArray>() : JSONArray();
    QList<std::optional<JSONValue>> noteIds;
    for (const JSONValue& note : notes) {
        const JSONObject* object = note.as<JSONObject>();
        // One entry is appended per note, empty when the note has no usable id. The loop further
        // down pairs notes with keys by index, so no note may be skipped here.
        noteIds.append(object && !object->isEmpty() ? JsonFields::member(*object, u"id"_qs) : std::nullopt);
    }
    const auto keyedNotes = NativeTypedKey::keyed(noteIds);
    QMap<QString, JSONObject> notesByKey;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        JSONObject object = notes[i].is<JSONObject>() ? *notes[i].as<JSONObject>() : JSONObject();
        // The id is written back from the same pair that supplies the map key, so the stored note
        // and its key agree even when the note came without an id.
        object.insert(u"id"_qs, keyedNotes[i].first);
        notesByKey.insert(keyedNotes[i].second, object);
    }

    const JSONValue elementsValue = modelObject->value(u"elements"_qs);
    QList<JSONObject> elements;
    if (const JSONArray* list = elementsValue.as<JSONArray>())
        for (const JSONValue& item : *list) {
            // An item that is not an object becomes an empty one instead of being dropped, so the
            // other elements keep their positions.
            JSONObject object = item.is<JSONObject>() ? *item.as<JSONObject>() : JSONObject();
            for (const QString& key : elementBookkeeping())
                object.remove(key);
            elements.append(object);
        }

    // The owner is recorded as added by themselves. The email is included only when something is
    // left after normalizing it.
    JSONObject member{{u"by"_qs, rootUserId}, {u"role"_qs, Vocabulary::text(NativeMembershipRole::Owner)}};
    if (const QString email = NativeSharedMembership::normalizedEmail(rootEmail); !email.isEmpty())
        member.insert(u"email"_qs, email);

    auto host = AutomergeHost::forThisThread();
    if (!host)
        return std::unexpected(SharedModelError(host.error()));
    // Both ways of opening a document end in one result type, so a single check covers them. The
    // flag decides whether the document comes from createScript or starts as a plain new one.
    SharedResult<AutomergeDocument> opened = [&]() -> SharedResult<AutomergeDocument> {
        if (!onSharedRoot)
            return lift(AutomergeDocument::create(*host, actor));
        auto made = SharedAutomerge::createScript(*host, actor);
        if (!made)
            return std::unexpected(SharedModelError(made.error()));
        return std::move(*made);
    }();
    if (!opened)
        return std::unexpected(opened.error());
    AutomergeDocument doc = std::move(*opened);

    JSONObject root;
    // Copies the model's extra root fields so that they survive the round trip. Document fields
    // are left out here because the ones that are stored get written explicitly below; "stats",
    // "updatedAt" and "version", for example, are not stored, and readModel sets them itself.
    for (auto it = modelObject->cbegin(); it != modelObject->cend(); ++it)
        if (!documentFields().contains(it.key()) && !sharedFields().contains(it.key()) && !isStrandedKey(it.key()))
            root.insert(it.key(), it.value());
    // The key joins the lowercase hex of the document's actor and the user id with a slash, so
    // actor ab12 and user u1 give "ab12/u1". The document must be open by now, since the actor is
    // taken from it.
    root.insert(u"actors"_qs, JSONObject{{doc.actor().hex().toLower() + u'/' + rootUserId, JSONObject()}});
    root.insert(u"createdAt"_qs, model.createdAt);
    const JSONValue settings = modelObject->value(u"documentSettings"_qs);
    root.insert(u"documentSettings"_qs, settings.is<JSONObject>() ? settings : JSONValue(JSONObject()));
    root.insert(u"id"_qs, model.id);
    root.insert(u"membership"_qs,
                JSONObject{{u"invites"_qs, JSONObject()}, {u"members"_qs, JSONObject{{rootUserId, member}}}});
    root.insert(u"meta"_qs,
                modelObject->contains(u"meta"_qs) ? modelObject->value(u"meta"_qs) : JSONValue(JSONObject()));
    root.insert(u"revisions"_qs,
                modelObject->contains(u"revisions"_qs) ? modelObject->value(u"revisions"_qs) : JSONValue(JSONArray()));
    root.insert(u"schema"_qs, 1);
    root.insert(u"titlePage"_qs,
                modelObject->contains(u"titlePage"_qs) ? modelObject->value(u"titlePage"_qs) : JSONValue(JSONObject()));

    // The null entries only give the three collections their place in the sorted key order. They
    // are never written, because the loop below handles those keys in branches of their own.
    JSONObject allKeys = root;
    for (const QString& key : {u"beats"_qs, u"elements"_qs, u"notes"_qs})
        allKeys.insert(key, nullptr);
    // The whole script goes in as one batch of edits: one crossing into the engine instead of one a write.
    AutomergeEdits edits;
    const Target top = AutomergeEdits::existing(AutomergeObjectId::root());
    for (const QString& key : sortedKeys(allKeys)) {
        if (key == u"elements") {
            // Only an element's own "text" becomes a text object, which lets concurrent edits
            // within a line merge. Its other strings are plain values, where one write replaces
            // another.
            const Target list = edits.putObject(top, key, AutomergeObjectType::List);
            for (qsizetype i = 0; i < elements.size(); ++i)
                recordFill(edits, edits.insertObject(list, i, AutomergeObjectType::Map), elements[i], {u"text"_qs});
        } else if (key == u"beats" || key == u"notes") {
            const QMap<QString, JSONObject>& byKey = key == u"beats" ? cardsByKey : notesByKey;
            const QSet<QString> textKeys =
                key == u"beats" ? QSet<QString>{u"title"_qs, u"note"_qs} : QSet<QString>{u"body"_qs};
            const Target map = edits.putObject(top, key, AutomergeObjectType::Map);
            // Used for its keys alone, to put the cards or notes in the same sorted order as the
            // other maps instead of the order of QMap.
            JSONObject ordered;
            for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
                ordered.insert(it.key(), nullptr);
            for (const QString& typed : sortedKeys(ordered))
                recordFill(edits, edits.putObject(map, typed, AutomergeObjectType::Map), byKey.value(typed), textKeys);
        } else {
            // With no text keys, strings such as "createdAt" become plain string scalars. Reading
            // depends on this, as it accepts "createdAt" in that form only.
            recordValue(edits, top, key, root.value(key), {}, false);
        }
    }
    if (auto written = applied(doc, edits); !written)
        return std::unexpected(written.error());
    // The batch is pending until this commit. It carries no message and uses the caller's time
    // rather than the clock.
    if (auto committed = doc.commit(std::nullopt, time); !committed)
        return std::unexpected(SharedModelError(committed.error()));
    return doc;
}

// Converts a value and everything beneath it, reading nested objects from the document as it goes.
// The first failed read ends the conversion, so a partial result is never returned. All numbers
// and counters become doubles, so integers beyond 2^53 can lose precision. Bytes have no JSON form
// and become null, just like null itself.
SharedResult<JSONValue> plain(const AutomergeDocument& doc, const AutomergeValue& value)
{
    struct Convert {
        const AutomergeDocument& doc;
        SharedResult<JSONValue> operator()(std::nullptr_t) const { return JSONValue(); }
        SharedResult<JSONValue> operator()(bool b) const { return JSONValue(b); }
        SharedResult<JSONValue> operator()(qint64 n) const { return JSONValue(double(n)); }
        SharedResult<JSONValue> operator()(quint64 n) const { return JSONValue(double(n)); }
        SharedResult<JSONValue> operator()(double x) const { return JSONValue(x); }
        SharedResult<JSONValue> operator()(const QString& s) const { return JSONValue(s); }
        SharedResult<JSONValue> operator()(const QByteArray&) const { return JSONValue(); }
        SharedResult<JSONValue> operator()(const AutomergeCounter& c) const { return JSONValue(double(c.value)); }
        // Timestamps become ISO 8601 text in UTC with milliseconds, so the result does not depend
        // on the local time zone.
        SharedResult<JSONValue> operator()(const AutomergeTimestamp& t) const
        {
            return JSONValue(
                Iso8601::toTextWithMilliseconds(QDateTime::fromMSecsSinceEpoch(t.milliseconds, QTimeZone::utc())));
        }
        SharedResult<JSONValue> operator()(const AutomergeObject& object) const
        {
            if (object.type == AutomergeObjectType::Text) {
                auto text = doc.text(object.id);
                if (!text)
                    return std::unexpected(SharedModelError(text.error()));
                return JSONValue(*text);
            }
            if (object.type == AutomergeObjectType::List) {
                auto values = doc.values(object.id);
                if (!values)
                    return std::unexpected(SharedModelError(values.error()));
                JSONArray array;
                array.reserve(values->size());
                for (const AutomergeValue& item : *values) {
                    auto converted = plain(doc, item);
                    if (!converted)
                        return converted;
                    array.append(std::move(*converted));
                }
                return JSONValue(std::move(array));
            }
            auto entries = doc.entries(object.id);
            if (!entries)
                return std::unexpected(SharedModelError(entries.error()));
            JSONObject result;
            for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
                auto converted = plain(doc, it.value());
                if (!converted)
                    return converted;
                result.insert(it.key(), std::move(*converted));
            }
            return JSONValue(std::move(result));
        }
    };
    return std::visit(Convert{doc}, value);
}

// Gives the fields of one line as they should be shown, or nothing when the item is not a map or
// counts as deleted. Reading takes two passes: the first finds the text and the bookkeeping that
// decide visibility, and the second converts the remaining fields, so a hidden line costs no
// conversion.
SharedResult<std::optional<NativeVisibleFields>> visibleFields(const AutomergeDocument& doc, const AutomergeValue& item)
{
    const auto* object = std::get_if<AutomergeObject>(&item);
    if (!object || object->type != AutomergeObjectType::Map)
        return std::optional<NativeVisibleFields>();
    auto entries = doc.entries(object->id);
    if (!entries)
        return std::unexpected(SharedModelError(entries.error()));
    std::optional<QString> deletedAs;
    std::optional<AutomergeObjectId> versionsMap;
    QString text;
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (it.key() == u"deletedAs") {
            if (const QString* s = std::get_if<QString>(&it.value()))
                deletedAs = *s;
        } else if (it.key() == u"versions") {
            versionsMap = objectOf(it.value(), AutomergeObjectType::Map);
        } else if (it.key() == u"text") {
            // Only a text object supplies the line's text. With any other kind of value the text
            // stays empty, and that empty text is also what the deletion check compares.
            if (auto textObject = objectOf(it.value(), AutomergeObjectType::Text)) {
                auto read = doc.text(*textObject);
                if (!read)
                    return std::unexpected(SharedModelError(read.error()));
                text = *read;
            }
        }
    }
    // A deletion records the text the line had at that moment and holds only while the text is
    // unchanged. With deletedAs "Hello" and text "Hello" the line is hidden; if someone has since
    // made it "Hello there", it is shown again and marked restored. The check has to wait until
    // the loop has seen both fields.
    if (deletedAs && sameUnits(*deletedAs, text))
        return std::optional<NativeVisibleFields>();
    NativeVisibleFields result;
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (it.key() == u"text" || elementBookkeeping().contains(it.key()))
            continue;
        auto value = plain(doc, it.value());
        if (!value)
            return std::unexpected(value.error());
        result.fields.insert(it.key(), *value);
    }
    // Set even when the line had no text field, so visible fields always contain "text".
    result.fields.insert(u"text"_qs, text);
    result.restored = deletedAs.has_value();
    if (versionsMap) {
        auto versions = doc.entries(*versionsMap);
        if (!versions)
            return std::unexpected(SharedModelError(versions.error()));
        QList<NativeVersion> found;
        for (auto it = versions->cbegin(); it != versions->cend(); ++it) {
            // A version may be a plain string or a text object. Values of other kinds are skipped
            // and do not count towards the minimum below.
            if (const QString* s = std::get_if<QString>(&it.value())) {
                found.append({it.key(), *s});
            } else if (auto textObject = objectOf(it.value(), AutomergeObjectType::Text)) {
                auto read = doc.text(*textObject);
                if (!read)
                    return std::unexpected(SharedModelError(read.error()));
                found.append({it.key(), *read});
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const NativeVersion& a, const NativeVersion& b) { return a.key < b.key; });
        // Versions are reported only when there is a choice between them. A single entry leaves
        // the list empty, exactly as if there were none.
        if (found.size() >= 2)
            result.versions = found;
    }
    return std::optional<NativeVisibleFields>(std::move(result));
}

// Does the same conversion from a tree that is already in memory, so it makes no document reads
// and cannot fail. A change to one form of the conversion has to be made in the other as well, or
// the same line would read differently by the two routes.
JSONValue plain(const AutomergeTree& node)
{
    struct Convert {
        const AutomergeTree& node;
        JSONValue operator()(std::nullptr_t) const { return JSONValue(); }
        JSONValue operator()(bool b) const { return JSONValue(b); }
        JSONValue operator()(qint64 n) const { return JSONValue(double(n)); }
        JSONValue operator()(quint64 n) const { return JSONValue(double(n)); }
        JSONValue operator()(double x) const { return JSONValue(x); }
        JSONValue operator()(const QString& s) const { return JSONValue(s); }
        JSONValue operator()(const QByteArray&) const { return JSONValue(); }
        JSONValue operator()(const AutomergeCounter& c) const { return JSONValue(double(c.value)); }
        JSONValue operator()(const AutomergeTimestamp& t) const
        {
            return JSONValue(
                Iso8601::toTextWithMilliseconds(QDateTime::fromMSecsSinceEpoch(t.milliseconds, QTimeZone::utc())));
        }
        // The object's type decides which part of the node holds its content: the text, the items
        // or the entries.
        JSONValue operator()(const AutomergeObject& object) const
        {
            if (object.type == AutomergeObjectType::Text)
                return JSONValue(node.text);
            if (object.type == AutomergeObjectType::List) {
                JSONArray array;
                array.reserve(node.items.size());
                for (const AutomergeTree& item : node.items)
                    array.append(plain(item));
                return JSONValue(std::move(array));
            }
            JSONObject result;
            for (const auto& [key, entry] : node.entries)
                result.insert(key, plain(entry));
            return JSONValue(std::move(result));
        }
    };
    return std::visit(Convert{node}, node.value);
}

// Read as the document-reading form above reads the same line.
std::optional<NativeVisibleFields> visibleFields(const AutomergeTree& item)
{
    if (!item.is(AutomergeObjectType::Map))
        return std::nullopt;
    std::optional<QString> deletedAs;
    // Points into the item passed in, so it is valid only while that item lives. Nothing returned
    // refers to it.
    const AutomergeTree* versionsMap = nullptr;
    QString text;
    for (const auto& [key, entry] : item.entries) {
        if (key == u"deletedAs") {
            if (const QString* s = std::get_if<QString>(&entry.value))
                deletedAs = *s;
        } else if (key == u"versions") {
            versionsMap = entry.is(AutomergeObjectType::Map) ? &entry : nullptr;
        } else if (key == u"text") {
            if (entry.is(AutomergeObjectType::Text))
                text = entry.text;
        }
    }
    if (deletedAs && sameUnits(*deletedAs, text))
        return std::nullopt;
    NativeVisibleFields result;
    for (const auto& [key, entry] : item.entries) {
        if (key == u"text" || elementBookkeeping().contains(key))
            continue;
        result.fields.insert(key, plain(entry));
    }
    result.fields.insert(u"text"_qs, text);
    result.restored = deletedAs.has_value();
    if (versionsMap) {
        QList<NativeVersion> found;
        for (const auto& [key, entry] : versionsMap->entries) {
            if (const QString* s = std::get_if<QString>(&entry.value))
                found.append({key, *s});
            else if (entry.is(AutomergeObjectType::Text))
                found.append({key, entry.text});
        }
        std::sort(found.begin(), found.end(),
                  [](const NativeVersion& a, const NativeVersion& b) { return a.key < b.key; });
        if (found.size() >= 2)
            result.versions = found;
    }
    return result;
}

// A document whose "elements" is missing or is not a list is refused as not being a script, rather
// than read as an empty one.
SharedResult<AutomergeObjectId> elementList(const AutomergeDocument& doc)
{
    auto value = doc.get(AutomergeObjectId::root(), u"elements"_qs);
    if (!value)
        return std::unexpected(SharedModelError(value.error()));
    auto list = objectOf(*value, AutomergeObjectType::List);
    if (!list)
        return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(u"elements"_qs)));
    return *list;
}

namespace {
// Reads the lines once and can fill two lists from it. The optional one also carries the restored
// mark and the versions; both are appended to together, so they match in length and order. Lines
// that are hidden or cannot be read as an element are left out of both, so an index here is not an
// index into the document's list.
SharedResult<QList<ScreenplayElement>> shownElements(const AutomergeDocument& doc, QList<NativeVisibleElement>* visible)
{
    auto tree = elementsTree(doc);
    if (!tree)
        return std::unexpected(tree.error());
    QList<ScreenplayElement> elements;
    for (const AutomergeTree& item : tree->items) {
        const auto fields = visibleFields(item);
        if (!fields)
            continue;
        auto element = ScreenplayElement::readLenient(fields->fields);
        if (!element)
            continue;
        if (visible)
            visible->append({*element, fields->restored, fields->versions});
        elements.append(*element);
    }
    return elements;
}
} // namespace

// Fetches the whole list with its contents in one call, so callers can walk the lines without
// going back to the document for each.
SharedResult<AutomergeTree> elementsTree(const AutomergeDocument& doc)
{
    auto list = elementList(doc);
    if (!list)
        return std::unexpected(list.error());
    auto tree = doc.tree(*list);
    if (!tree)
        return std::unexpected(SharedModelError(tree.error()));
    return std::move(*tree);
}

// Only the detailed list is wanted here. The plain one is built along the way and serves just to
// report failure.
SharedResult<QList<NativeVisibleElement>> visibleElements(const AutomergeDocument& doc)
{
    QList<NativeVisibleElement> visible;
    if (auto read = shownElements(doc, &visible); !read)
        return std::unexpected(read.error());
    return visible;
}

// Gives one entry per position in the stored list, counting deleted lines and leaving an empty
// entry for items that are not maps. Index i is therefore position i in the document, unlike in
// the visible elements, where hidden lines shift the numbering.
SharedResult<QList<std::optional<AutomergeObjectId>>> elementLines(const AutomergeDocument& doc)
{
    auto list = elementList(doc);
    if (!list)
        return std::unexpected(list.error());
    auto values = doc.values(*list);
    if (!values)
        return std::unexpected(SharedModelError(values.error()));
    QList<std::optional<AutomergeObjectId>> lines;
    for (const AutomergeValue& item : *values)
        lines.append(objectOf(item, AutomergeObjectType::Map));
    return lines;
}

namespace {
// Shared by both public forms. Without readingElements, the cards and elements stay empty while
// the rest is still read, and any statistics are counted over no elements. Known elements are used
// only when readingElements is set, and take the place of reading the lines.
SharedResult<QuirewellDocumentModel> readModel(const AutomergeDocument& doc, const QString& id, bool readingElements,
                                               const ScriptStatsCounter& countStats,
                                               const QList<ScreenplayElement>* knownElements)
{
    auto entries = doc.entries(AutomergeObjectId::root());
    if (!entries)
        return std::unexpected(SharedModelError(entries.error()));
    QMap<QString, AutomergeValue> fields;
    JSONObject unknown;
    // Splits the root's entries in two: document fields are kept unconverted until needed, and
    // keys that are neither shared nor stranded are converted and carried along as unknown.
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (documentFields().contains(it.key())) {
            fields.insert(it.key(), it.value());
        } else if (!sharedFields().contains(it.key()) && !isStrandedKey(it.key())) {
            auto value = plain(doc, it.value());
            if (!value)
                return std::unexpected(value.error());
            unknown.insert(it.key(), *value);
        }
    }
    auto field = [&](const QString& key) -> std::optional<AutomergeValue> {
        if (!fields.contains(key))
            return std::nullopt;
        return fields.value(key);
    };
    // Has three outcomes the callers must tell apart: an error when the conversion fails, an empty
    // optional when the field is absent, and otherwise the converted value.
    auto plainField = [&](const QString& key) -> SharedResult<std::optional<JSONValue>> {
        auto value = field(key);
        if (!value)
            return std::optional<JSONValue>();
        auto read = plain(doc, *value);
        if (!read)
            return std::unexpected(read.error());
        return std::optional<JSONValue>(*read);
    };

    QuirewellDocumentModel model;
    model.app = u"quirewell"_qs;
    // The cards' map is required even when the cards themselves are not read, so whether a
    // document is accepted does not depend on readingElements.
    auto beats = objectOf(field(u"beats"_qs), AutomergeObjectType::Map);
    if (!beats)
        return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(u"beats"_qs)));
    if (readingElements) {
        auto shown = cards(doc);
        if (!shown)
            return std::unexpected(shown.error());
        // The mark tells of the card's state on the shared board, so it is not kept in the model.
        // The cast cannot give null, because cards() appends objects only.
        for (JSONValue& card : *shown)
            card.as<JSONObject>()->remove(u"restored"_qs);
        model.beats = *shown;
    }
    // Has to come before the notes, which take this time as a fallback argument when they are
    // read.
    if (auto createdAt = field(u"createdAt"_qs))
        if (const QString* s = std::get_if<QString>(&*createdAt))
            model.createdAt = *s;

    auto notesMap = objectOf(field(u"notes"_qs), AutomergeObjectType::Map);
    if (!notesMap)
        return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(u"notes"_qs)));
    auto noteEntries = doc.entries(*notesMap);
    if (!noteEntries)
        return std::unexpected(SharedModelError(noteEntries.error()));
    QList<std::pair<QString, JSONValue>> notes;
    for (auto it = noteEntries->cbegin(); it != noteEntries->cend(); ++it) {
        auto value = plain(doc, it.value());
        if (!value)
            return std::unexpected(value.error());
        notes.append({it.key(), *value});
    }
    auto noteField = [](const JSONValue& note, const QString& key) -> std::optional<JSONValue> {
        const JSONObject* object = note.as<JSONObject>();
        if (!object || object->isEmpty())
            return std::nullopt;
        return JsonFields::member(*object, key);
    };
    // The notes come from a map, so their order is rebuilt: by creation time, then by id. Times
    // are compared as text, and a note without one sorts first. The sort is stable, so notes that
    // tie in both stay in key order and repeated reads agree.
    std::stable_sort(notes.begin(), notes.end(), [&](const auto& a, const auto& b) {
        if (int c = compareText(noteField(a.second, u"createdAt"_qs), noteField(b.second, u"createdAt"_qs)))
            return c < 0;
        return compareIds(noteField(a.second, u"id"_qs), noteField(b.second, u"id"_qs)) < 0;
    });
    // The typed key supplies the id to fall back on, so a note under "number:7" gets 7. Values
    // that are not objects are passed over.
    for (const auto& [key, value] : notes)
        if (const JSONObject* object = value.as<JSONObject>())
            model.notes.append(ScreenplayScriptNote::readLenient(*object, *fallbackId(key), model.createdAt));

    if (readingElements && knownElements) {
        // A document without its element list is still refused, as reading the list would refuse it.
        if (auto list = elementList(doc); !list)
            return std::unexpected(list.error());
        model.elements = *knownElements;
    } else if (readingElements) {
        auto elements = shownElements(doc, nullptr);
        if (!elements)
            return std::unexpected(elements.error());
        model.elements = *elements;
    }

    auto settings = plainField(u"documentSettings"_qs);
    if (!settings)
        return std::unexpected(settings.error());
    // Absent, empty and non-object settings all leave the model's default in place.
    if (*settings && (*settings)->is<JSONObject>() && !(*settings)->as<JSONObject>()->isEmpty())
        model.documentSettings = **settings;
    // Creation stores this as an ordinary extra root field, so on reading it arrives among the
    // unknown ones. It is taken out of them only if it can be read; otherwise the raw value stays
    // there and is not lost.
    if (unknown.contains(u"scriptAssist"_qs)) {
        if (auto assist = ScriptAssistSettings::read(unknown.value(u"scriptAssist"_qs), u"scriptAssist"_qs)) {
            model.scriptAssist = *assist;
            unknown.remove(u"scriptAssist"_qs);
        }
    }
    auto meta = plainField(u"meta"_qs);
    if (!meta)
        return std::unexpected(meta.error());
    model.meta =
        QuirewellMetadata::readLenient(*meta && (*meta)->is<JSONObject>() ? *(*meta)->as<JSONObject>() : JSONObject());
    auto revisions = plainField(u"revisions"_qs);
    if (!revisions)
        return std::unexpected(revisions.error());
    if (*revisions && (*revisions)->is<JSONArray>())
        model.revisions = *(*revisions)->as<JSONArray>();
    auto titlePage = plainField(u"titlePage"_qs);
    if (!titlePage)
        return std::unexpected(titlePage.error());
    // A missing title page is normalized from an empty object, so it takes the same path as a
    // stored one.
    model.titlePage = NativeTitlePage::normalized(titlePage->value_or(JSONValue(JSONObject())));
    model.id = id;
    model.lineage = std::nullopt;
    // Has to follow the elements, since it counts what was placed in the model. With an empty
    // counter the statistics keep their default.
    if (countStats)
        model.stats = countStats(model.elements);
    // This is the moment of reading, not a stored value, so two reads of an unchanged document can
    // differ here.
    model.updatedAt = Iso8601::toText(QDateTime::currentDateTimeUtc());
    model.version = 1;
    model.unknownFields = unknown;
    return model;
}
} // namespace

SharedResult<QuirewellDocumentModel> quirewellModel(const AutomergeDocument& doc, const QString& id,
                                                    bool readingElements, const ScriptStatsCounter& countStats)
{
    return readModel(doc, id, readingElements, countStats, nullptr);
}

// For callers that already hold the visible elements. They are used as given, without comparing
// them with the document, and no statistics are counted.
SharedResult<QuirewellDocumentModel> quirewellModel(const AutomergeDocument& doc, const QString& id,
                                                    const QList<ScreenplayElement>& elements)
{
    return readModel(doc, id, true, {}, &elements);
}

// A missing value and one that is not a string both compare as empty text, so they equal each
// other and come before any non-empty text.
int compareText(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b)
{
    const QString* x = a ? a->as<QString>() : nullptr;
    const QString* y = b ? b->as<QString>() : nullptr;
    return compareUnits(x ? QStringView(*x) : QStringView(), y ? QStringView(*y) : QStringView());
}

// Numbers come before everything else and are compared by value, so 2 precedes 10. Other ids are
// compared as text, where "10" precedes "2".
int compareIds(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b)
{
    const double* x = a ? a->as<double>() : nullptr;
    const double* y = b ? b->as<double>() : nullptr;
    if (x)
        return y ? (*x < *y ? -1 : *y < *x ? 1 : 0) : -1;
    if (y)
        return 1;
    return compareUnits(idText(a), idText(b));
}

} // namespace NativeSharedScriptModel
