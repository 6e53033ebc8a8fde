/*
 * Converts Listen's values to and from JSON trees, field by field and without defaults for what is
 * missing. Each decoder reads its fields first, then checks them together, and gives either a
 * complete value or none; nested values use their own decoders, so one bad field deep in a plan
 * fails the whole plan. The two service answers, Studio and Performed, also decode straight from
 * bytes and have no encoder, while ChunkBody, a request, only encodes. A new field has to be added
 * to the struct, its decoder and its encoder alike.
 */
#include "listen/NativeListenAPI.h"

#include "listen/ListenJSON.h"

#include "platform/Base64.h"
#include "platform/JsonFields.h"

using namespace Qt::StringLiterals;

namespace NativeListenAPI {

namespace {

// An absent value leaves the key out instead of writing null; a present but empty string is still
// written.
void put(JSONObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

// All or nothing: one item in ten that fails to decode fails the list, so callers never get a
// shortened one. An empty array gives an empty list, which is not the same as no list.
template<typename T> std::optional<QList<T>> list(const JSONObject& object, const QString& key)
{
    const auto items = JsonFields::array(object, key);
    if (!items)
        return std::nullopt;
    QList<T> values;
    values.reserve((*items)->size());
    // Two dereferences: the reader gives an optional holding a pointer to the array inside the
    // object.
    for (const JSONValue& item : **items) {
        std::optional<T> value = T::decoded(item);
        if (!value)
            return std::nullopt;
        values.append(std::move(*value));
    }
    return values;
}

template<typename T> JSONArray jsonList(const QList<T>& values)
{
    JSONArray array;
    array.reserve(values.size());
    for (const T& value : values)
        array.append(value.json());
    return array;
}

} // namespace

// Parts that are absent leave no gap: name "Ava" with accent "british", gender "male" and no
// quality gives "Ava — British, male".
QString Voice::label() const
{
    QStringList parts;
    if (quality)
        parts.append(*quality);
    if (accent) {
        QString shown = *accent;
        // Only the first letter changes, so "south african" is shown as "South african". The work
        // is done on a copy; the stored accent stays as the service spelled it.
        if (!shown.isEmpty())
            shown.replace(0, 1, shown.left(1).toUpper());
        parts.append(shown);
    }
    if (gender)
        parts.append(*gender);
    const QString joined = parts.join(u", "_s);
    // With no parts to show, the name stands alone, without the dash.
    return joined.isEmpty() ? name : name + u" — "_s + joined;
}

std::optional<Voice> Voice::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto voiceId = JsonFields::string(*o, u"voiceId"_s);
    const auto name = JsonFields::string(*o, u"name"_s);
    const auto description = JsonFields::string(*o, u"description"_s);
    // The optional readers give two layers: the outer is empty when the field could not be read,
    // the inner when there is no value. The check below tests the outer one only, so a voice
    // without a gender still decodes.
    const auto gender = JsonFields::optionalString(*o, u"gender"_s);
    const auto age = JsonFields::optionalString(*o, u"age"_s);
    const auto accent = JsonFields::optionalString(*o, u"accent"_s);
    const auto useCase = JsonFields::optionalString(*o, u"useCase"_s);
    const auto previewUrl = JsonFields::optionalString(*o, u"previewUrl"_s);
    const auto quality = JsonFields::optionalString(*o, u"quality"_s);
    if (!voiceId || !name || !description || !gender || !age || !accent || !useCase || !previewUrl || !quality)
        return std::nullopt;
    // The values go in by position and must follow the order of the struct's fields. Most are of
    // the same type, so two swapped ones would still compile.
    return Voice{*voiceId, *name, *description, *gender, *age, *accent, *useCase, *previewUrl, *quality};
}

JSONValue Voice::json() const
{
    JSONObject o{{u"voiceId"_s, voiceId}, {u"name"_s, name}, {u"description"_s, description}};
    put(o, u"gender"_s, gender);
    put(o, u"age"_s, age);
    put(o, u"accent"_s, accent);
    put(o, u"useCase"_s, useCase);
    put(o, u"previewUrl"_s, previewUrl);
    put(o, u"quality"_s, quality);
    return o;
}

// The counts are taken as sent: remaining is not worked out from included and used, nor compared
// with them.
std::optional<Allowance> Allowance::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto included = JsonFields::integer(*o, u"included"_s);
    const auto used = JsonFields::integer(*o, u"used"_s);
    const auto remaining = JsonFields::integer(*o, u"remaining"_s);
    const auto resetsAt = JsonFields::optionalString(*o, u"resetsAt"_s);
    const auto credits = JsonFields::optionalInteger(*o, u"credits"_s);
    if (!included || !used || !remaining || !resetsAt || !credits)
        return std::nullopt;
    return Allowance{*included, *used, *remaining, *resetsAt, *credits};
}

JSONValue Allowance::json() const
{
    JSONObject o{{u"included"_s, included}, {u"used"_s, used}, {u"remaining"_s, remaining}};
    put(o, u"resetsAt"_s, resetsAt);
    // put takes strings only, so this number is written by hand. Zero credits are written; absent
    // credits leave the key out.
    if (credits)
        o.insert(u"credits"_s, *credits);
    return o;
}

// Name and both counts are required, while pronoun and age may be absent.
std::optional<Speaker> Speaker::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto name = JsonFields::string(*o, u"name"_s);
    const auto lines = JsonFields::integer(*o, u"lines"_s);
    const auto characters = JsonFields::integer(*o, u"characters"_s);
    const auto pronoun = JsonFields::optionalString(*o, u"pronoun"_s);
    const auto age = JsonFields::optionalString(*o, u"age"_s);
    if (!name || !lines || !characters || !pronoun || !age)
        return std::nullopt;
    return Speaker{*name, *lines, *characters, *pronoun, *age};
}

JSONValue Speaker::json() const
{
    JSONObject o{{u"name"_s, name}, {u"lines"_s, lines}, {u"characters"_s, characters}};
    put(o, u"pronoun"_s, pronoun);
    put(o, u"age"_s, age);
    return o;
}

// The keys of the characters object are speaker names, so they can't be checked against a fixed
// set; only their values are.
std::optional<Cast> Cast::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto narrator = JsonFields::string(*o, u"narrator"_s);
    const auto characters = JsonFields::object(*o, u"characters"_s);
    if (!narrator || !characters)
        return std::nullopt;
    Cast cast{*narrator, {}};
    const JSONObject& map = **characters;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // A single entry that is not a string fails the cast, instead of dropping that speaker and
        // leaving the role without a voice unnoticed.
        if (!it->is<QString>())
            return std::nullopt;
        cast.characters.insert(it.key(), *it->as<QString>());
    }
    return cast;
}

JSONValue Cast::json() const
{
    JSONObject map;
    // QMap iterates in key order, so speakers are inserted sorted by name, whatever order they
    // were cast in.
    for (auto it = characters.cbegin(); it != characters.cend(); ++it)
        map.insert(it.key(), it.value());
    return JSONObject{{u"narrator"_s, narrator}, {u"characters"_s, map}};
}

// Both flags must be present. The struct's false defaults serve values made in code and don't fill
// in for a missing key.
std::optional<Options> Options::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto headings = JsonFields::boolean(*o, u"readSceneHeadings"_s);
    const auto direction = JsonFields::boolean(*o, u"freeFormDirection"_s);
    if (!headings || !direction)
        return std::nullopt;
    return Options{*headings, *direction};
}

JSONValue Options::json() const
{
    return JSONObject{{u"readSceneHeadings"_s, readSceneHeadings}, {u"freeFormDirection"_s, freeFormDirection}};
}

// All four fields are required; one input that lacks its voiceId fails its chunk, and through it
// the plan.
std::optional<Input> Input::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto elementId = JsonFields::integer(*o, u"elementId"_s);
    const auto speaker = JsonFields::string(*o, u"speaker"_s);
    const auto voiceId = JsonFields::string(*o, u"voiceId"_s);
    const auto text = JsonFields::string(*o, u"text"_s);
    if (!elementId || !speaker || !voiceId || !text)
        return std::nullopt;
    return Input{*elementId, *speaker, *voiceId, *text};
}

JSONValue Input::json() const
{
    return JSONObject{{u"elementId"_s, elementId}, {u"speaker"_s, speaker}, {u"voiceId"_s, voiceId}, {u"text"_s, text}};
}

std::optional<Chunk> Chunk::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto scene = JsonFields::optionalInteger(*o, u"sceneElementId"_s);
    // Not const like its neighbours, because the list is moved into the result below; moving from
    // a const value would quietly copy it.
    auto inputs = list<Input>(*o, u"inputs"_s);
    // The count comes from the sender and is not added up again from the inputs' text.
    const auto characters = JsonFields::integer(*o, u"characters"_s);
    const auto previous = JsonFields::optionalString(*o, u"previousText"_s);
    const auto future = JsonFields::optionalString(*o, u"futureText"_s);
    if (!scene || !inputs || !characters || !previous || !future)
        return std::nullopt;
    return Chunk{*scene, std::move(*inputs), *characters, *previous, *future};
}

JSONValue Chunk::json() const
{
    JSONObject o{{u"inputs"_s, jsonList(inputs)}, {u"characters"_s, characters}};
    // A chunk without a scene element is valid; its key is then left out, and decoding gives the
    // absent value back.
    if (sceneElementId)
        o.insert(u"sceneElementId"_s, *sceneElementId);
    put(o, u"previousText"_s, previousText);
    put(o, u"futureText"_s, futureText);
    return o;
}

// Chunks, total and uncast names are all required, though either list may be empty.
std::optional<Plan> Plan::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    auto chunks = list<Chunk>(*o, u"chunks"_s);
    const auto characters = JsonFields::integer(*o, u"characters"_s);
    auto uncast = JsonFields::strings(*o, u"uncast"_s);
    if (!chunks || !characters || !uncast)
        return std::nullopt;
    return Plan{std::move(*chunks), *characters, std::move(*uncast)};
}

JSONValue Plan::json() const
{
    JSONArray names;
    // Plain strings have no json() of their own, so jsonList can't build this array.
    for (const QString& name : uncast)
        names.append(name);
    return JSONObject{{u"chunks"_s, jsonList(chunks)}, {u"characters"_s, characters}, {u"uncast"_s, names}};
}

std::optional<Studio> Studio::decoded(QByteArrayView body)
{
    const std::optional<JSONObject> o = ListenJSON::object(body);
    if (!o)
        return std::nullopt;
    // Wrapped as a value again so that both overloads share one set of field checks.
    return decoded(JSONValue(*o));
}

std::optional<Studio> Studio::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    // An allowance that is there is read by Allowance's own decoder; an answer without one is
    // still a valid Studio.
    const auto allowance = JsonFields::optionalRecord(*o, u"allowance"_s, Allowance::decoded);
    auto voices = list<Voice>(*o, u"voices"_s);
    const auto performance = JsonFields::optionalString(*o, u"performance"_s);
    if (!allowance || !voices || !performance)
        return std::nullopt;
    return Studio{*allowance, std::move(*voices), *performance};
}

// The fields are checked for kind only, not for range or order: neither that start comes before
// end nor that inputIndex lies within a chunk's inputs.
std::optional<Segment> Segment::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto index = JsonFields::integer(*o, u"inputIndex"_s);
    const auto start = JsonFields::number(*o, u"start"_s);
    const auto end = JsonFields::number(*o, u"end"_s);
    if (!index || !start || !end)
        return std::nullopt;
    return Segment{*index, *start, *end};
}

JSONValue Segment::json() const
{
    return JSONObject{{u"inputIndex"_s, inputIndex}, {u"start"_s, start}, {u"end"_s, end}};
}

// Keeps the rule of list, one bad item failing all, for an array that is itself the whole value
// and not a member of an object.
std::optional<QList<Segment>> segments(const JSONValue& value)
{
    const JSONArray* items = value.as<JSONArray>();
    if (!items)
        return std::nullopt;
    QList<Segment> result;
    for (const JSONValue& item : *items) {
        std::optional<Segment> segment = Segment::decoded(item);
        if (!segment)
            return std::nullopt;
        result.append(*segment);
    }
    return result;
}

std::optional<Performed> Performed::decoded(QByteArrayView body)
{
    const std::optional<JSONObject> o = ListenJSON::object(body);
    if (!o)
        return std::nullopt;
    return decoded(JSONValue(*o));
}

std::optional<Performed> Performed::decoded(const JSONValue& value)
{
    const JSONObject* o = value.as<JSONObject>();
    if (!o)
        return std::nullopt;
    const auto audio = JsonFields::string(*o, u"audio"_s);
    const auto duration = JsonFields::number(*o, u"duration"_s);
    auto found = list<Segment>(*o, u"segments"_s);
    if (!audio || !duration || !found)
        return std::nullopt;
    // The audio travels as Base64 text inside the JSON. Text that does not decode fails the whole
    // answer, so a Performed never comes with timing but undecoded audio.
    auto bytes = Base64::decode(*audio);
    if (!bytes)
        return std::nullopt;
    return Performed{std::move(*bytes), *duration, std::move(*found)};
}

// The delivery is written even when it is the default "inline"; only the document's id may be left
// out.
JSONValue ChunkBody::json() const
{
    JSONObject o{{u"chunk"_s, chunk.json()}, {u"delivery"_s, delivery}};
    put(o, u"documentId"_s, documentId);
    return o;
}

} // namespace NativeListenAPI
