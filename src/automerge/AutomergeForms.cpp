/*
 * Translates between the layer's C++ types and the JSON and byte forms exchanged with the
 * Automerge library. An encoded value is a pair of type name and payload: value() reads it,
 * patch() and tree() build on that, and datatype() and payload() produce the two halves for the
 * way back. treeFromBytes reads trees from a compact binary form through TreeReader, and
 * operationName() with uleb128() turns id and cursor texts into bytes. Nothing mutable is kept
 * between calls, and a reader gives either a complete result or a failure, not the part it had
 * read so far.
 */
#include "automerge/AutomergeForms.h"

#include "automerge/AutomergeCursor.h"
#include "automerge/AutomergeObjectId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace AutomergeForms {

namespace {

// Beyond this limit neighbouring integers share one double: 9007199254740993 becomes
// 9007199254740992. integer() and payload() both use it to decide when a whole number may travel
// as a JSON number.
constexpr double maxSafeInteger = 9007199254740991.0; // 2^53 - 1

bool isLowerHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

// A member of an object by reference (QMap::value gives a copy), null when missing.
const JSONValue& member(const JSONObject& object, const QString& key)
{
    // Static because a reference to it is returned. A missing key and a key holding null look the
    // same to the caller, which then fails on its as<...>() test or, as change() does for the
    // message, accepts null.
    static const JSONValue none;
    const auto it = object.constFind(key);
    return it == object.cend() ? none : *it;
}

AutomergeError unexpected(const QString& what)
{
    return {AutomergeError::Kind::UnexpectedAnswer,
            QStringLiteral("The Automerge library answered with %1.").arg(what)};
}

// Reads unsigned decimal text in its one canonical spelling: "0" and "17" pass, while "", "07",
// "+7" and " 7" do not. Ids and cursors rely on this, since two spellings of one counter would
// otherwise give the same bytes.
std::optional<quint64> decimal(QStringView digits)
{
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tests for overflow before it can happen. With value 1844674407370955161, digit 5 gives a
        // limit of 1844674407370955161 and passes, making the largest quint64; digit 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A whole number the glue sends as a JSON number (safe range) or as decimal text (beyond it).
template<typename Integer> std::optional<Integer> integer(const JSONValue& payload)
{
    if (const double* number = payload.as<double>()) {
        // NaN fails the first test because it differs from itself, and the infinities fail the
        // second, so the cast below sees only whole numbers that a double holds exactly.
        if (std::trunc(*number) != *number || std::fabs(*number) > maxSafeInteger)
            return std::nullopt;
        if constexpr (std::is_unsigned_v<Integer>) {
            if (*number < 0)
                return std::nullopt;
        }
        return Integer(*number);
    }
    const QString* text = payload.as<QString>();
    if (!text)
        return std::nullopt;
    QStringView digits(*text);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits = digits.mid(1);
    const std::optional<quint64> magnitude = decimal(digits);
    if (!magnitude)
        return std::nullopt;
    if constexpr (std::is_unsigned_v<Integer>) {
        if (negative)
            return std::nullopt;
        return *magnitude;
    } else {
        if (negative) {
            // The negative side reaches one further than the positive: a magnitude of 2^63 is
            // allowed here and refused below. The subtraction is done unsigned, where wrapping is
            // defined, so 2^63 stays 2^63 and converts to the smallest qint64 without a signed
            // overflow.
            if (*magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                return std::nullopt;
            return qint64(0 - *magnitude);
        }
        if (*magnitude > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(*magnitude);
    }
}

std::optional<AutomergeObjectType> objectType(const QString& name)
{
    if (name == QLatin1String("map"))
        return AutomergeObjectType::Map;
    if (name == QLatin1String("list"))
        return AutomergeObjectType::List;
    if (name == QLatin1String("text"))
        return AutomergeObjectType::Text;
    if (name == QLatin1String("table"))
        return AutomergeObjectType::Table;
    return std::nullopt;
}

// The JSON type alone tells a key from an index: the text "3" is the key "3" of a map, the number
// 3 is an index. The text test must come first, because integer() would also accept digits given
// as text.
std::optional<AutomergeProp> propFrom(const JSONValue& value)
{
    if (const QString* key = value.as<QString>())
        return AutomergeProp(*key);
    if (auto index = integer<qint64>(value); index && *index >= 0)
        return AutomergeProp(*index);
    return std::nullopt;
}

// Maps the action names of the wire to the enum. A name missing from the table makes patch() fail,
// so a new action needs an entry here as well as a case in the switch there.
std::optional<AutomergePatch::Action> action(const QString& name)
{
    static const QList<std::pair<QLatin1String, AutomergePatch::Action>> actions = {
        {QLatin1String("put"), AutomergePatch::Action::Put},
        {QLatin1String("insert"), AutomergePatch::Action::Insert},
        {QLatin1String("splice"), AutomergePatch::Action::SpliceText},
        {QLatin1String("del"), AutomergePatch::Action::Delete},
        {QLatin1String("inc"), AutomergePatch::Action::Increment},
        {QLatin1String("conflict"), AutomergePatch::Action::Conflict},
        {QLatin1String("mark"), AutomergePatch::Action::Mark},
        {QLatin1String("unmark"), AutomergePatch::Action::Unmark},
    };
    for (const auto& [text, action] : actions) {
        if (name == text)
            return action;
    }
    return std::nullopt;
}

// An object id of a resolved patch: the empty text stands for a path that led to no object.
std::optional<AutomergeObjectId> patchObject(const JSONValue& value)
{
    const QString* text = value.as<QString>();
    if (!text)
        return std::nullopt;
    // The null id returned here is a valid answer and differs from nullopt, which marks a
    // malformed field and makes patch() refuse the whole patch.
    if (text->isEmpty())
        return AutomergeObjectId();
    return AutomergeObjectId::fromText(*text);
}

std::expected<AutomergeScalar, AutomergeError> scalar(const JSONValue& encoded)
{
    auto read = value(encoded);
    if (!read)
        return std::unexpected(read.error());
    if (std::holds_alternative<AutomergeObject>(*read))
        return std::unexpected(unexpected(QStringLiteral("an object where a scalar belongs")));
    // The object branch cannot run after the check above. It is there because the visitor must
    // compile for every alternative of AutomergeValue, and AutomergeScalar has none for an object.
    return std::visit(
        [](const auto& v) -> AutomergeScalar {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, AutomergeObject>)
                return nullptr;
            else
                return v;
        },
        *read);
}

// One patch as the glue writes it: [action, object, prop, path, payload] (see AutomergeGlue.js).
std::expected<AutomergePatch, AutomergeError> patch(const JSONValue& encoded)
{
    const auto badPatch = [](const QString& what) {
        return std::unexpected(unexpected(QStringLiteral("a patch with %1").arg(what)));
    };
    const JSONArray* fields = encoded.as<JSONArray>();
    if (!fields || fields->size() != 5)
        return badPatch(QStringLiteral("an unknown form"));
    AutomergePatch result;
    const QString* actionName = fields->at(0).as<QString>();
    const std::optional<AutomergePatch::Action> kind = actionName ? action(*actionName) : std::nullopt;
    if (!kind)
        return badPatch(QStringLiteral("an unknown action"));
    result.action = *kind;
    const std::optional<AutomergeObjectId> target = patchObject(fields->at(1));
    if (!target)
        return badPatch(QStringLiteral("no object"));
    result.object = *target;
    // Marks carry their own ranges in the payload, so the prop field is not looked at for these
    // two actions and result.prop keeps its default. Every other action must have a valid key or
    // index.
    const bool marks = result.action == AutomergePatch::Action::Mark || result.action == AutomergePatch::Action::Unmark;
    if (!marks) {
        const std::optional<AutomergeProp> prop = propFrom(fields->at(2));
        if (!prop)
            return badPatch(QStringLiteral("no key or index"));
        result.prop = *prop;
    }
    const JSONArray* path = fields->at(3).as<JSONArray>();
    // The path is a flat list that alternates object and prop: [o1, p1, o2, p2] gives two steps.
    // An odd size would leave an object without its prop, and at(i + 1) below would run past the
    // end; an empty path is accepted.
    if (!path || path->size() % 2 != 0)
        return badPatch(QStringLiteral("a malformed path"));
    result.path.reserve(path->size() / 2);
    for (qsizetype i = 0; i < path->size(); i += 2) {
        const std::optional<AutomergeObjectId> stepObject = patchObject(path->at(i));
        const std::optional<AutomergeProp> stepProp = propFrom(path->at(i + 1));
        if (!stepObject || !stepProp)
            return badPatch(QStringLiteral("a malformed path"));
        result.path.append({*stepObject, *stepProp});
    }

    const JSONValue& payload = fields->at(4);
    // A value read back as null belongs to a key or item that a later step replaced again.
    const auto appendValue = [&](const JSONValue& encodedValue) -> std::expected<void, AutomergeError> {
        // A bare null is caught before value(), which expects a [type, payload] pair and would
        // refuse it. The encoded pair for null also ends up as nullptr, so a reader of
        // result.values cannot tell the two apart.
        if (encodedValue.isNull()) {
            result.values.append(nullptr);
            return {};
        }
        auto read = value(encodedValue);
        if (!read)
            return std::unexpected(read.error());
        result.values.append(std::move(*read));
        return {};
    };
    switch (result.action) {
    case AutomergePatch::Action::Put: {
        const JSONArray* pair = payload.as<JSONArray>();
        // A put carries [value, conflict flag]. The flag's type is checked here, which is what
        // allows the result of as<bool>() to be dereferenced below without another test.
        if (!pair || pair->size() != 2 || !pair->at(1).is<bool>())
            return badPatch(QStringLiteral("a malformed value"));
        if (auto appended = appendValue(pair->at(0)); !appended)
            return std::unexpected(appended.error());
        result.conflict = *pair->at(1).as<bool>();
        break;
    }
    case AutomergePatch::Action::Insert: {
        const JSONArray* values = payload.as<JSONArray>();
        if (!values)
            return badPatch(QStringLiteral("malformed values"));
        // Each inserted item adds exactly one entry, a bare null included, so positions in
        // result.values match the positions in the payload.
        result.values.reserve(values->size());
        for (const JSONValue& encodedValue : *values) {
            if (auto appended = appendValue(encodedValue); !appended)
                return std::unexpected(appended.error());
        }
        break;
    }
    // The amount goes through the same reader as other values and becomes the single entry of
    // result.values; it keeps whichever type its pair names.
    case AutomergePatch::Action::Increment:
        if (auto appended = appendValue(payload); !appended)
            return std::unexpected(appended.error());
        break;
    case AutomergePatch::Action::SpliceText:
        if (!payload.is<QString>())
            return badPatch(QStringLiteral("no text"));
        result.text = *payload.as<QString>();
        break;
    case AutomergePatch::Action::Delete: {
        // The length may come as a number or as decimal text, as integer() allows. Zero is
        // accepted and a negative length refuses the patch.
        const std::optional<qint64> length = integer<qint64>(payload);
        if (!length || *length < 0)
            return badPatch(QStringLiteral("a bad length"));
        result.length = *length;
        break;
    }
    case AutomergePatch::Action::Conflict:
        break;
    case AutomergePatch::Action::Mark:
    case AutomergePatch::Action::Unmark: {
        const JSONArray* list = payload.as<JSONArray>();
        if (!list)
            return badPatch(QStringLiteral("malformed marks"));
        for (const JSONValue& encodedMark : *list) {
            const JSONArray* mark = encodedMark.as<JSONArray>();
            // A mark is [name, value, start, end]. name is set only when the array has exactly
            // four fields, so it also guards the at(2) and at(3) reads on the next lines; without
            // it they could index a shorter array or a null pointer.
            const QString* name = mark && mark->size() == 4 ? mark->at(0).as<QString>() : nullptr;
            const std::optional<qint64> start = name ? integer<qint64>(mark->at(2)) : std::nullopt;
            const std::optional<qint64> end = name ? integer<qint64>(mark->at(3)) : std::nullopt;
            if (!name || !start || !end)
                return badPatch(QStringLiteral("a malformed mark"));
            AutomergeMark read{*name, nullptr, *start, *end};
            // A bare null leaves the nullptr given above. Anything else must be an encoded scalar,
            // since scalar() refuses a pair that names an object.
            if (!mark->at(1).isNull()) {
                auto markScalar = scalar(mark->at(1));
                if (!markScalar)
                    return std::unexpected(markScalar.error());
                read.value = *markScalar;
            }
            result.marks.append(read);
        }
        break;
    }
    }
    return result;
}

} // namespace

// Splits "counter@actor": "12@abcd" gives counter 12 and the two actor bytes AB CD. The root id
// and the cursor texts "s" and "e" have no such form, so objectIdentity() and cursorBytes() deal
// with them before they call this.
std::optional<OperationName> operationName(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    // Covers both a missing sign (-1) and an empty counter (0), so first(at) below always gets a
    // positive length.
    if (at <= 0)
        return std::nullopt;
    const std::optional<quint64> counter = decimal(text.first(at));
    const QStringView actor = text.mid(at + 1);
    if (!counter || actor.isEmpty() || actor.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters it does not know and takes capitals too, so the check
    // has to come before it. With it, each actor has one accepted spelling, and the bytes are
    // exactly half as many as the digits.
    for (QChar c : actor) {
        if (!isLowerHex(c))
            return std::nullopt;
    }
    return OperationName{*counter, QByteArray::fromHex(actor.toLatin1())};
}

// Writes seven bits a byte, lowest group first, with the high bit set on every byte but the last.
// 300 is 2 * 128 + 44, so it becomes AC 02. The loop tests at its end so that zero still gives one
// byte, 00.
QByteArray uleb128(quint64 value)
{
    QByteArray bytes;
    do {
        quint8 group = value & 0x7F;
        value >>= 7;
        if (value != 0)
            group |= 0x80;
        bytes.append(char(group));
    } while (value != 0);
    return bytes;
}

// Builds a binary key for an object: one zero byte for the root, otherwise a tag byte, the actor's
// length, the actor and the counter. "12@abcd" becomes 10 02 AB CD 0C. An empty result means the
// id is null or its text is not an operation name, so callers must not take it for the identity of
// an object.
QByteArray objectIdentity(const AutomergeObjectId& id)
{
    if (id.isNull())
        return {};
    if (id.isRoot())
        return QByteArray(1, '\0');
    const std::optional<OperationName> name = operationName(id.text());
    if (!name)
        return {};
    // The length in front of the actor is needed because actors vary in size: without it, the end
    // of the actor and the start of the counter could not be told apart.
    return QByteArray(1, char(0x10)) + uleb128(quint64(name->actor.size())) + name->actor + uleb128(name->counter);
}

std::optional<QByteArray> cursorBytes(QStringView text)
{
    // Version 1, then the kind: 1 start, 2 end, 3 an operation.
    if (text == u"s")
        return QByteArray("\x01\x01", 2);
    if (text == u"e")
        return QByteArray("\x01\x02", 2);
    // A leading minus is a marker and not a sign: it is cut off before operationName(), which
    // would refuse it, and comes back as the last byte. "-5@ab" gives 01 03 01 AB 05 01, and
    // "5@ab" the same bytes ending in 02.
    const bool before = text.startsWith(u'-');
    const std::optional<OperationName> name = operationName(before ? text.mid(1) : text);
    if (!name)
        return std::nullopt;
    return QByteArray("\x01\x03", 2) + uleb128(quint64(name->actor.size())) + name->actor + uleb128(name->counter)
        + QByteArray(1, before ? char(1) : char(2));
}

// Tells whether the UTF-16 text has only paired surrogates, and so can be turned into UTF-8
// without replacing characters. The empty text is well formed.
bool isWellFormed(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            // Steps over the low half of the pair just checked. Otherwise the next turn would meet
            // it alone and refuse a valid text.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Reads one [type, payload] pair. The type name picks the alternative of the result, so ["int", 5]
// and ["uint", 5] stay different types although their payloads are equal. For an object only its
// type and id are read, not its contents; tree() reads those.
std::expected<AutomergeValue, AutomergeError> value(const JSONValue& encoded)
{
    const JSONArray* pair = encoded.as<JSONArray>();
    const QString* type = pair && pair->size() == 2 ? pair->at(0).as<QString>() : nullptr;
    if (!type)
        return std::unexpected(unexpected(QStringLiteral("a value in an unknown form")));
    const JSONValue& payload = pair->at(1);
    // Reads *type only when it is called, which is after the check above has shown that the
    // pointer is set.
    const auto bad = [&] { return std::unexpected(unexpected(QStringLiteral("a malformed %1 value").arg(*type))); };

    if (const std::optional<AutomergeObjectType> object = objectType(*type)) {
        const QString* id = payload.as<QString>();
        const std::optional<AutomergeObjectId> objectId = id ? AutomergeObjectId::fromText(*id) : std::nullopt;
        if (!objectId)
            return bad();
        return AutomergeObject{*object, *objectId};
    }
    if (*type == QLatin1String("str")) {
        if (const QString* text = payload.as<QString>())
            return *text;
        return bad();
    }
    if (*type == QLatin1String("int")) {
        if (auto number = integer<qint64>(payload))
            return *number;
        return bad();
    }
    if (*type == QLatin1String("uint")) {
        if (auto number = integer<quint64>(payload))
            return *number;
        return bad();
    }
    if (*type == QLatin1String("counter")) {
        if (auto number = integer<qint64>(payload))
            return AutomergeCounter{*number};
        return bad();
    }
    if (*type == QLatin1String("f64")) {
        // Taken as it stands, without the whole-number and range checks of integer(), because a
        // double may have a fraction or lie beyond 2^53.
        if (const double* number = payload.as<double>())
            return *number;
        return bad();
    }
    if (*type == QLatin1String("boolean")) {
        if (const bool* flag = payload.as<bool>())
            return *flag;
        return bad();
    }
    if (*type == QLatin1String("null"))
        return nullptr;
    if (*type == QLatin1String("timestamp")) {
        if (auto milliseconds = integer<qint64>(payload))
            return AutomergeTimestamp{*milliseconds};
        return bad();
    }
    if (*type == QLatin1String("bytes")) {
        if (const QString* hex = payload.as<QString>())
            return QByteArray::fromHex(hex->toLatin1());
        return bad();
    }
    return std::unexpected(unexpected(QStringLiteral("a value of the unknown type %1").arg(*type)));
}

// Keeps the order of the list and any duplicates. One malformed entry refuses the whole list; an
// empty list is a valid answer.
std::expected<QList<AutomergeChangeHash>, AutomergeError> hashes(const JSONValue& hexList)
{
    const JSONArray* list = hexList.as<JSONArray>();
    if (!list)
        return std::unexpected(unexpected(QStringLiteral("change hashes that are not a list")));
    QList<AutomergeChangeHash> result;
    result.reserve(list->size());
    for (const JSONValue& item : *list) {
        const QString* text = item.as<QString>();
        const std::optional<AutomergeChangeHash> hash = text ? AutomergeChangeHash::fromHex(*text) : std::nullopt;
        if (!hash)
            return std::unexpected(unexpected(QStringLiteral("a malformed change hash")));
        result.append(*hash);
    }
    return result;
}

std::expected<AutomergeHeads, AutomergeError> heads(const JSONValue& hexList)
{
    auto list = hashes(hexList);
    if (!list)
        return std::unexpected(list.error());
    return AutomergeHeads(std::move(*list));
}

// Joins the metadata of a change with its encoded bytes, which are stored as given and not
// compared with the hash or the other fields. All fields are read first and tested together, so
// the error does not say which one was malformed.
std::expected<AutomergeChange, AutomergeError> change(const JSONValue& metadata, const QByteArray& bytes)
{
    const JSONObject* object = metadata.as<JSONObject>();
    if (!object)
        return std::unexpected(unexpected(QStringLiteral("change metadata that is not an object")));
    AutomergeChange result;
    const QString* hashText = member(*object, QStringLiteral("hash")).as<QString>();
    const std::optional<AutomergeChangeHash> hash = hashText ? AutomergeChangeHash::fromHex(*hashText) : std::nullopt;
    auto author = actor(member(*object, QStringLiteral("actor")));
    const std::optional<quint64> sequence = integer<quint64>(member(*object, QStringLiteral("seq")));
    const std::optional<quint64> startOp = integer<quint64>(member(*object, QStringLiteral("startOp")));
    const std::optional<qint64> time = integer<qint64>(member(*object, QStringLiteral("time")));
    auto dependencies = hashes(member(*object, QStringLiteral("deps")));
    const JSONValue message = member(*object, QStringLiteral("message"));
    // The message alone may be null or missing; result.message then keeps its default. For the
    // other fields member() gives null when they are missing, and their readers refuse that.
    if (!hash || !author || !sequence || !startOp || !time || !dependencies
        || !(message.isNull() || message.is<QString>()))
        return std::unexpected(unexpected(QStringLiteral("malformed change metadata")));
    result.hash = *hash;
    result.actor = *author;
    result.sequence = *sequence;
    result.startOp = *startOp;
    // The number counts whole seconds, not milliseconds as in AutomergeTimestamp: 60 is one minute
    // past midnight on 1 January 1970, UTC.
    result.time = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
    if (const QString* text = message.as<QString>())
        result.message = *text;
    result.dependencies = std::move(*dependencies);
    result.bytes = bytes;
    return result;
}

// Reads a node and everything below it, calling itself for each child. Three shapes occur:
// ["text", content], [type, id, contents] for maps, tables and lists, and the plain pair of
// value() for scalars. A failure at any depth comes back unchanged and drops the whole tree.
std::expected<AutomergeTree, AutomergeError> tree(const JSONValue& encoded)
{
    const JSONArray* node = encoded.as<JSONArray>();
    const QString* type = node && !node->isEmpty() ? node->first().as<QString>() : nullptr;
    if (!type)
        return std::unexpected(unexpected(QStringLiteral("a tree node in an unknown form")));
    AutomergeTree read;
    if (*type == u"text") {
        const QString* text = node->size() == 2 ? node->at(1).as<QString>() : nullptr;
        if (!text)
            return std::unexpected(unexpected(QStringLiteral("a text node without its content")));
        // The form carries no id for a text, so the object is left with a null one. Code that
        // needs the text's id has to get it elsewhere.
        read.value = AutomergeObject{AutomergeObjectType::Text, {}};
        read.text = *text;
        return read;
    }
    const bool isMap = *type == u"map" || *type == u"table";
    if (!isMap && *type != u"list") {
        auto scalar = value(encoded);
        if (!scalar)
            return std::unexpected(scalar.error());
        if (std::holds_alternative<AutomergeObject>(*scalar))
            return std::unexpected(unexpected(QStringLiteral("an object node without its contents")));
        read.value = std::move(*scalar);
        return read;
    }
    const QString* id = node->size() == 3 ? node->at(1).as<QString>() : nullptr;
    const std::optional<AutomergeObjectId> objectId = id ? AutomergeObjectId::fromText(*id) : std::nullopt;
    const JSONArray* held = node->size() == 3 ? node->at(2).as<JSONArray>() : nullptr;
    // Contents of a map or table alternate key and node, ["a", nodeA, "b", nodeB], so their number
    // must be even for at(i + 1) to exist. A list has no such limit.
    if (!objectId || !held || (isMap && held->size() % 2 != 0))
        return std::unexpected(unexpected(QStringLiteral("a malformed %1 node").arg(*type)));
    read.value = AutomergeObject{*type == u"map"         ? AutomergeObjectType::Map
                                     : *type == u"table" ? AutomergeObjectType::Table
                                                         : AutomergeObjectType::List,
                                 *objectId};
    if (isMap) {
        read.entries.reserve(held->size() / 2);
        for (qsizetype i = 0; i < held->size(); i += 2) {
            const QString* key = held->at(i).as<QString>();
            if (!key)
                return std::unexpected(unexpected(QStringLiteral("a map node with a key that is not text")));
            auto child = tree(held->at(i + 1));
            if (!child)
                return child;
            read.entries.append({*key, std::move(*child)});
        }
        // Sorts by UTF-16 code unit, not by a language's rules, so "B" comes before "a". The order
        // of entries then does not depend on the order sent, and TreeReader::object sorts the same
        // way so that both forms give equal trees.
        std::sort(read.entries.begin(), read.entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return read;
    }
    read.items.reserve(held->size());
    for (const JSONValue& item : *held) {
        auto child = tree(item);
        if (!child)
            return child;
        read.items.append(std::move(*child));
    }
    return read;
}

namespace {

// Reads the compact form front to back; any read past the end or an unknown tag stops it for good.
class TreeReader {
public:
    explicit TreeReader(QByteArrayView bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {}

    bool atEnd() const { return m_at == m_end; }

    // Reads a one-byte tag and what belongs to it, leaving the position just behind the node,
    // where a sibling or the end follows. For example, 'i' takes eight more bytes. On nullopt the
    // position may be in the middle of a node, so the reader must not be used further.
    std::optional<AutomergeTree> node()
    {
        char tag = 0;
        if (!take(tag))
            return std::nullopt;
        AutomergeTree read;
        switch (tag) {
        case 'n':
            read.value = nullptr;
            return read;
        case 'b': {
            quint8 flag = 0;
            if (!take(flag) || flag > 1)
                return std::nullopt;
            read.value = flag == 1;
            return read;
        }
        case 'i':
            return scalar<qint64>(read);
        case 'u':
            return scalar<quint64>(read);
        case 'f':
            return scalar<double>(read);
        case 'c': {
            qint64 n = 0;
            if (!take(n))
                return std::nullopt;
            read.value = AutomergeCounter{n};
            return read;
        }
        case 't': {
            qint64 n = 0;
            if (!take(n))
                return std::nullopt;
            read.value = AutomergeTimestamp{n};
            return read;
        }
        case 's': {
            std::optional<QString> s = text();
            if (!s)
                return std::nullopt;
            read.value = std::move(*s);
            return read;
        }
        case 'y': {
            quint32 size = 0;
            // The size is compared with what is left before anything is copied, so a length larger
            // than the input makes no allocation.
            if (!take(size) || qsizetype(size) > m_end - m_at)
                return std::nullopt;
            read.value = QByteArray(m_at, qsizetype(size));
            m_at += size;
            return read;
        }
        case 'x': {
            std::optional<QString> s = text();
            if (!s)
                return std::nullopt;
            // As in tree(), a text has content but no id here.
            read.value = AutomergeObject{AutomergeObjectType::Text, {}};
            read.text = std::move(*s);
            return read;
        }
        case 'm':
        case 'l':
            return object(tag == 'm', read);
        default:
            return std::nullopt;
        }
    }

private:
    // The one way to read a fixed-size field: it checks that enough bytes are left and moves on
    // only if so. memcpy is needed because fields follow one another without padding and may start
    // at an odd address.
    template<typename T> bool take(T& v)
    {
        if (m_end - m_at < qsizetype(sizeof v))
            return false;
        std::memcpy(&v, m_at, sizeof v);
        m_at += sizeof v;
        return true;
    }

    template<typename T> std::optional<AutomergeTree> scalar(AutomergeTree& read)
    {
        T n{};
        if (!take(n))
            return std::nullopt;
        read.value = n;
        // read is a reference to the local of node(), so a plain return would copy it. The caller
        // returns at once and does not use the moved-from tree.
        return std::move(read);
    }

    std::optional<QString> text()
    {
        quint32 size = 0;
        // The size counts UTF-16 units, not bytes. Dividing the rest by two avoids a product that
        // could overflow: with 7 bytes left, 3 units fit and 4 are refused.
        if (!take(size) || qsizetype(size) > (m_end - m_at) / qsizetype(sizeof(char16_t)))
            return std::nullopt;
        QString s(qsizetype(size), Qt::Uninitialized);
        std::memcpy(s.data(), m_at, size * sizeof(char16_t));
        m_at += size * sizeof(char16_t);
        return s;
    }

    // Reads an id, a count and that many children, each map child with its key in front. It and
    // node() call each other down the tree, sharing one position, so each child must be read to
    // its end before the next one starts.
    std::optional<AutomergeTree> object(bool isMap, AutomergeTree& read)
    {
        std::optional<QString> id = text();
        const std::optional<AutomergeObjectId> objectId = id ? AutomergeObjectId::fromText(*id) : std::nullopt;
        quint32 count = 0;
        if (!objectId || !take(count))
            return std::nullopt;
        read.value = AutomergeObject{isMap ? AutomergeObjectType::Map : AutomergeObjectType::List, *objectId};
        // Each node takes at least a byte: a count beyond what is left is no tree.
        if (qsizetype(count) > m_end - m_at)
            return std::nullopt;
        if (isMap) {
            // The check above bounds this reservation by the bytes left. The bound is loose, as an
            // entry also needs four bytes for the length of its key, so the reads in the loop
            // still check for the end.
            read.entries.reserve(count);
            for (quint32 i = 0; i < count; ++i) {
                std::optional<QString> key = text();
                if (!key)
                    return std::nullopt;
                std::optional<AutomergeTree> child = node();
                if (!child)
                    return std::nullopt;
                read.entries.append({std::move(*key), std::move(*child)});
            }
            std::sort(read.entries.begin(), read.entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            return std::move(read);
        }
        read.items.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            std::optional<AutomergeTree> child = node();
            if (!child)
                return std::nullopt;
            read.items.append(std::move(*child));
        }
        return std::move(read);
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

// Accepts exactly one tree that fills the input. Empty input has no tag and fails, and so do bytes
// left over after a complete node; unlike tree(), the failure carries no reason.
std::optional<AutomergeTree> treeFromBytes(QByteArrayView encoded)
{
    TreeReader reader(encoded);
    std::optional<AutomergeTree> read = reader.node();
    if (!read || !reader.atEnd())
        return std::nullopt;
    return read;
}

// Keeps the patches in the order given. One that cannot be read refuses them all, so a caller does
// not apply a sequence with a gap in it.
std::expected<QList<AutomergePatch>, AutomergeError> patches(const JSONValue& resolved)
{
    const JSONArray* list = resolved.as<JSONArray>();
    if (!list)
        return std::unexpected(unexpected(QStringLiteral("patches that are not a list")));
    QList<AutomergePatch> result;
    result.reserve(list->size());
    for (const JSONValue& item : *list) {
        auto read = patch(item);
        if (!read)
            return std::unexpected(read.error());
        result.append(std::move(*read));
    }
    return result;
}

// Has no special case for the empty text, which patchObject() takes as a path that led to no
// object.
std::expected<AutomergeObjectId, AutomergeError> objectId(const JSONValue& text)
{
    const QString* string = text.as<QString>();
    const std::optional<AutomergeObjectId> id = string ? AutomergeObjectId::fromText(*string) : std::nullopt;
    if (!id)
        return std::unexpected(unexpected(QStringLiteral("a malformed object id")));
    return *id;
}

std::expected<AutomergeCursor, AutomergeError> cursor(const JSONValue& text)
{
    const QString* string = text.as<QString>();
    const std::optional<AutomergeCursor> read = string ? AutomergeCursor::fromText(*string) : std::nullopt;
    if (!read)
        return std::unexpected(unexpected(QStringLiteral("a malformed cursor")));
    return *read;
}

std::expected<AutomergeActorId, AutomergeError> actor(const JSONValue& text)
{
    const QString* string = text.as<QString>();
    const std::optional<AutomergeActorId> read = string ? AutomergeActorId::fromHex(*string) : std::nullopt;
    if (!read)
        return std::unexpected(unexpected(QStringLiteral("a malformed actor id")));
    return *read;
}

JSONValue heads(const AutomergeHeads& heads)
{
    JSONArray list;
    list.reserve(heads.size());
    for (const AutomergeChangeHash& hash : heads)
        list.append(hash.hex());
    return list;
}

// The counterpart of propFrom(): a key goes as text and an index as a number, which is how the two
// are told apart.
JSONValue prop(const AutomergeProp& prop)
{
    if (const QString* key = std::get_if<QString>(&prop))
        return *key;
    return double(std::get<qint64>(prop));
}

// Gives the type name that goes with payload(), spelled as value() reads it.
QString datatype(const AutomergeScalar& scalar)
{
    // The names stand in the order of AutomergeScalar's alternatives, since index() picks among
    // them. The assertion below compares only the number of entries, so reordering the variant
    // without this table would compile and give wrong names.
    static const char* const names[] = {"null", "boolean", "int",     "uint",     "f64",
                                        "str",  "bytes",   "counter", "timestamp"};
    static_assert(std::size(names) == std::variant_size_v<AutomergeScalar>);
    return QString::fromLatin1(names[scalar.index()]);
}

JSONValue payload(const AutomergeScalar& scalar)
{
    // Whole numbers beyond the range a JavaScript number holds exactly go as text, read as big integers.
    const auto wholeNumber = [](auto number) -> JSONValue {
        // 9007199254740993 rounds to 9007199254740992 as a double, which is still above the limit,
        // so it goes as the text of the original number and loses nothing.
        if (double(number) >= -maxSafeInteger && double(number) <= maxSafeInteger)
            return double(number);
        return QString::number(number);
    };
    return std::visit(
        [&](const auto& value) -> JSONValue {
            using T = std::decay_t<decltype(value)>;
            // The branches are chosen by exact type. An unsigned number goes as text whatever its
            // size, 5 as "5", while a signed 5 goes as a number; integer() reads both. The last
            // branch serves the timestamp, so a new alternative needs its own branch before it.
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return nullptr;
            else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, qint64>)
                return wholeNumber(value);
            else if constexpr (std::is_same_v<T, quint64>)
                return QString::number(value);
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromLatin1(value.toHex());
            else if constexpr (std::is_same_v<T, AutomergeCounter>)
                return wholeNumber(value.value);
            else
                return wholeNumber(value.milliseconds);
        },
        scalar);
}

// Gives the empty content for a new object. Maps and tables share the empty JSON object, so this
// value alone does not tell which of the two is meant.
JSONValue initialValue(AutomergeObjectType type)
{
    switch (type) {
    case AutomergeObjectType::List:
        return JSONArray();
    case AutomergeObjectType::Text:
        return QString(QLatin1String(""));
    case AutomergeObjectType::Map:
    case AutomergeObjectType::Table:
        break;
    }
    return JSONObject();
}

} // namespace AutomergeForms
