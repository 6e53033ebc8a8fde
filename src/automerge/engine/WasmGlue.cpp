/*
 * Answers calls to the glue's functions by name, turning them into calls of the package's own
 * methods on one document and shaping what comes back. WasmGlue::call looks the name up in a table
 * and runs the function found with the document's pointer and the argument list; a throw from the
 * package is handed back as the error of the Result. Typed values travel as [datatype, payload],
 * with encode and decode as the two ends of that notation. The tree read has three outputs
 * (values, JSON, bytes) made from the same materialized object, and the JSON and bytes writers
 * give up on a value they don't know. The functions that apply a change and report patches depend
 * on the document's diff cursor: it is moved first, then the change is made, then the difference
 * is read.
 */
#include "WasmGlue.h"

#include <QHash>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

namespace {

using Result = WasmPackage::Result<WasmValue*>;
using Args = std::vector<WasmValue*>;

// An argument the caller left out reads as undefined, as in a script call, so a function can ask
// for arg(a, 3) of a list of two without a bounds check of its own.
WasmValue* arg(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i] : WasmHeap::undefined();
}

// A null pointer stands for null among these values, while undefined is a value with a kind of its
// own; both mean that nothing was found.
bool isNullish(const WasmValue* v)
{
    return !v || v->kind() == WasmValue::Kind::Undefined;
}

// For these four datatypes the payload is an object's id, which further calls take as their
// target; for the others the payload is the value itself.
bool isObjectType(const QString& type)
{
    return type == u"map" || type == u"list" || type == u"text" || type == u"table";
}

// Empty when `full` isn't a pair, so comparing the result with a datatype's name just fails for
// null, undefined and scalars, and callers need no test beforehand.
QString typeOf(const WasmValue* full)
{
    if (!full || full->kind() != WasmValue::Kind::Array || full->elements().empty())
        return {};
    const WasmValue* type = full->elements()[0];
    return type && type->kind() == WasmValue::Kind::String ? type->string() : QString();
}

// Unlike typeOf this needs a pointer that isn't null. A pair whose payload was left out gives
// undefined.
WasmValue* payloadOf(const WasmValue* full)
{
    return full->elements().size() > 1 ? full->elements()[1] : WasmHeap::undefined();
}

WasmValue* pair(WasmHeap& h, WasmValue* a, WasmValue* b)
{
    WasmValue* result = h.array();
    result->push(a);
    result->push(b);
    return result;
}

// Two lowercase digits for each byte: the bytes 0x0a and 0xff give "0aff".
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// The glue's `number`: a big integer as decimal text, so that no digit is lost; anything else as it is.
WasmValue* numberOf(WasmHeap& h, WasmValue* v)
{
    // A double is exact only up to 2^53: 9007199254740993 would arrive as 9007199254740992, while
    // its text keeps the last digit. Ordinary numbers are doubles already and lose nothing by
    // staying as they are.
    if (v && v->kind() == WasmValue::Kind::BigInt)
        return h.string(WasmJs::toString(v));
    return v;
}

// The glue's `encode`: [datatype, payload] as it leaves for C++.
WasmValue* encode(WasmHeap& h, WasmValue* full)
{
    // Nothing at a key or index leaves as a bare null and not as a pair, which tells it from a
    // pair of type "null": that one still leaves as a pair, through the last line.
    if (isNullish(full))
        return nullptr;
    const QString type = typeOf(full);
    WasmValue* payload = payloadOf(full);
    // Reads the first element directly, so anything that gets past the test for null and undefined
    // has to be an array with at least one element.
    WasmValue* typeValue = full->elements()[0];
    if (isObjectType(type))
        return pair(h, typeValue, payload);
    // A date leaves as its milliseconds: 1.5 seconds into 1970 gives ["timestamp", 1500]. A
    // payload that is no date gives NaN, so the pair keeps its shape.
    if (type == u"timestamp")
        return pair(h, typeValue,
                    h.number(payload && payload->kind() == WasmValue::Kind::Date ? payload->number() : std::nan("")));
    if (type == u"bytes")
        return pair(h, typeValue,
                    h.string(payload && payload->kind() == WasmValue::Kind::Bytes ? hex(payload->bytes()) : QString()));
    // Integers may come as plain numbers or as big integers and only the latter turn into text, so
    // a reader has to accept both forms under the same datatype.
    if (type == u"int" || type == u"uint" || type == u"counter")
        return pair(h, typeValue, numberOf(h, payload));
    return pair(h, typeValue, payload);
}

// The glue's `decode`: a value given as [datatype, payload] as the package takes it.
std::optional<WasmValue*> decode(WasmHeap& h, const QString& type, WasmValue* payload)
{
    // The milliseconds may come as a number or as text. A payload of another kind leaves NaN in
    // place, which makes an invalid date below.
    if (type == u"timestamp") {
        double ms = std::nan("");
        if (payload && payload->kind() == WasmValue::Kind::Number)
            ms = payload->number();
        else if (payload && payload->kind() == WasmValue::Kind::String)
            ms = payload->string().toDouble();
        // 8.64e15 ms on either side of 1970 is the furthest a script's Date reaches, and it cuts
        // fractions toward zero: 1500.9 becomes 1500. Adding 0.0 turns the -0 that trunc gives for
        // -0.4 into plain 0.
        return h.date(std::isfinite(ms) && std::fabs(ms) <= 8.64e15 ? std::trunc(ms) + 0.0 : std::nan(""));
    }
    if (type == u"bytes") {
        const QString text = payload && payload->kind() == WasmValue::Kind::String ? payload->string() : QString();
        // Two digits make one byte and an odd last digit is dropped: "0aff1" has five digits, 5 /
        // 2 = 2, so the bytes are 0a and ff.
        QByteArray bytes(text.size() / 2, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bool ok = false;
            const int byte = text.mid(i * 2, 2).toInt(&ok, 16);
            bytes[i] = char(ok ? byte : 0); // parseInt of no hex digits is NaN, which a Uint8Array stores as 0
        }
        return h.bytes(bytes);
    }
    // Integers given as text are parsed digit by digit, so that none of them passes through a
    // double. A payload that is already a number or a big integer falls through to the last line
    // unchanged.
    if ((type == u"int" || type == u"uint" || type == u"counter") && payload
        && payload->kind() == WasmValue::Kind::String) {
        bool ok = false;
        const QString text = payload->string().trimmed();
        __int128 n = 0;
        const bool negative = text.startsWith(u'-');
        qsizetype i = negative || text.startsWith(u'+') ? 1 : 0;
        // At least one character must follow the sign: "-12" starts reading at index 1, while "-"
        // alone is refused.
        ok = i < text.size();
        for (; i < text.size() && ok; ++i) {
            // The bound is tested before the multiplication. n is at most 2^100 at that point, so
            // n * 10 + 9 stays below 2^104 and can't overflow the signed 128-bit integer; longer
            // numbers are refused at their next digit.
            if (text[i] < u'0' || text[i] > u'9' || n > (__int128(1) << 100))
                ok = false;
            else
                n = n * 10 + (text[i].unicode() - u'0');
        }
        if (!ok)
            return std::nullopt; // BigInt("...") throws a SyntaxError
        return h.bigInt(negative ? -n : n);
    }
    return payload;
}

// Having no heads means reading the document as it is now, and the package is given undefined for
// that, never a null pointer.
WasmValue* atHeads(WasmValue* heads)
{
    return heads ? heads : WasmHeap::undefined();
}

Result method(WasmPackage& p, u32 d, const char* name, const Args& args)
{
    return p.call(d, QString::fromLatin1(name), args);
}

// An exception raised by this code takes the same form as one thrown by the package, so callers
// handle both alike.
std::unexpected<WasmPackage::Thrown> thrown(const QString& name, const QString& message)
{
    return std::unexpected(WasmPackage::Thrown{name, message});
}

// Used for keys, ids and names that are expected to be strings; any other value, a null pointer
// included, goes through WasmJs::toString instead.
QString text(const WasmValue* v)
{
    return v && v->kind() == WasmValue::Kind::String ? v->string() : WasmJs::toString(v);
}

using Function = Result (*)(WasmPackage&, u32, const Args&);

// The arguments are the object's id, a key or index, and optionally the heads to read at. When the
// package finds nothing there, encode makes it null; that is an answer and not an error.
Result value(WasmPackage& p, u32 d, const Args& a)
{
    auto full = method(p, d, "getWithType", {arg(a, 0), arg(a, 1), atHeads(arg(a, 2))});
    if (!full)
        return full;
    return encode(p.heap(), *full);
}

Result conflicts(WasmPackage& p, u32 d, const Args& a)
{
    auto all = method(p, d, "getAll", {arg(a, 0), arg(a, 1), atHeads(arg(a, 2))});
    if (!all)
        return all;
    WasmHeap& h = p.heap();
    WasmValue* result = h.array();
    // An answer that isn't a list counts as no values and gives an empty list.
    if (*all && (*all)->kind() == WasmValue::Kind::Array)
        for (WasmValue* each : (*all)->elements()) {
            // Each entry is rebuilt as a bare pair: whatever follows its type and payload is
            // dropped, and what a short entry lacks is filled with undefined, so that encode finds
            // the two elements it reads.
            WasmValue* full = h.array();
            full->push(each && !each->elements().empty() ? each->elements()[0] : WasmHeap::undefined());
            full->push(each && each->elements().size() > 1 ? each->elements()[1] : WasmHeap::undefined());
            result->push(encode(h, full));
        }
    return result;
}

// The length and the elements are read at the same heads, so the indexes fit the version the
// length came from. Using the heads for one and not the other could ask for elements that aren't
// there.
Result values(WasmPackage& p, u32 d, const Args& a)
{
    WasmValue* at = atHeads(arg(a, 1));
    auto length = method(p, d, "length", {arg(a, 0), at});
    if (!length)
        return length;
    WasmHeap& h = p.heap();
    WasmValue* result = h.array();
    const std::size_t n = std::size_t((*length)->number());
    for (std::size_t i = 0; i < n; ++i) {
        auto full = method(p, d, "getWithType", {arg(a, 0), h.number(double(i)), at});
        if (!full)
            return full;
        result->push(encode(h, *full));
    }
    return result;
}

// Reads chosen keys of the maps in a list with a single call from outside. Each element gives [its
// own pair, fields], the fields in the order of the keys asked for: with keys "a" and "b", a map
// holding only b = 1 gives [["map", id], [null, ["int", 1]]].
Result itemFields(WasmPackage& p, u32 d, const Args& a)
{
    WasmValue* at = atHeads(arg(a, 2));
    WasmValue* keys = arg(a, 1);
    auto length = method(p, d, "length", {arg(a, 0), at});
    if (!length)
        return length;
    WasmHeap& h = p.heap();
    WasmValue* result = h.array();
    const std::size_t n = std::size_t((*length)->number());
    for (std::size_t i = 0; i < n; ++i) {
        auto full = method(p, d, "getWithType", {arg(a, 0), h.number(double(i)), at});
        if (!full)
            return full;
        // Stays null for an element that isn't a map, or when no list of keys was given. That
        // differs from a map lacking the keys asked for, whose fields are a list of nulls.
        WasmValue* fields = nullptr;
        if (typeOf(*full) == u"map" && keys && keys->kind() == WasmValue::Kind::Array) {
            fields = h.array();
            for (WasmValue* key : keys->elements()) {
                auto field = method(p, d, "getWithType", {payloadOf(*full), key, at});
                if (!field)
                    return field;
                fields->push(encode(h, *field));
            }
        }
        result->push(pair(h, encode(h, *full), fields));
    }
    return result;
}

// Lists the keys first and then reads them one at a time at the same heads. One failing read gives
// up the whole object, so a partial answer is never returned.
Result entries(WasmPackage& p, u32 d, const Args& a)
{
    WasmValue* at = atHeads(arg(a, 1));
    auto keys = method(p, d, "keys", {arg(a, 0), at});
    if (!keys)
        return keys;
    WasmHeap& h = p.heap();
    WasmValue* result = h.object();
    for (WasmValue* key : (*keys)->elements()) {
        auto full = method(p, d, "getWithType", {arg(a, 0), key, at});
        if (!full)
            return full;
        result->setProperty(text(key), encode(h, *full));
    }
    return result;
}

// The glue's put and insert: a value given as [datatype, payload], decoded as the package takes it.
Result written(WasmPackage& p, u32 d, const Args& a, const char* how)
{
    // Decoding comes before the call to the package, so text that isn't an integer is refused
    // while the document is still unchanged.
    auto decoded = decode(p.heap(), text(arg(a, 2)), arg(a, 3));
    if (!decoded)
        return thrown(u"SyntaxError"_qs, u"Cannot convert "_qs + text(arg(a, 3)) + u" to a BigInt"_qs);
    // The glue takes the datatype before the payload and the package takes it after: a put given
    // "int", "5" reaches the package as the big integer 5 followed by "int".
    auto done = method(p, d, how, {arg(a, 0), arg(a, 1), *decoded, arg(a, 2)});
    if (!done)
        return done;
    // Whatever the package returned is dropped; success is answered with undefined.
    return WasmHeap::undefined();
}

Result put(WasmPackage& p, u32 d, const Args& a)
{
    return written(p, d, a, "put");
}

Result insert(WasmPackage& p, u32 d, const Args& a)
{
    return written(p, d, a, "insert");
}

// Runs a batch of edits in order, each one [what, target, key or index, ...], and answers with the
// ids of the objects made. A target that is a number n means the nth object made earlier in the
// batch, whose id the caller can't know yet: after ["putObject", "_root", "items", []], the edit
// ["insert", 0, 0, "str", "x"] puts "x" into that new list.
Result edits(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    // Only putObject and insertObject add to this list, so the other edits in between don't shift
    // the numbers that later targets use.
    WasmValue* made = h.array();
    WasmValue* list = arg(a, 0);
    if (!list || list->kind() != WasmValue::Kind::Array)
        return thrown(u"TypeError"_qs, u"edits is not a list"_qs);
    // The first failure ends the batch; the edits before it have been made by then and stay in the
    // document.
    for (WasmValue* edit : list->elements()) {
        auto at = [&](std::size_t i) {
            return edit && i < edit->elements().size() ? edit->elements()[i] : WasmHeap::undefined();
        };
        WasmValue* target = at(1);
        // A number beyond the objects made so far becomes undefined and is left for the package to
        // judge. A target of another kind is passed on as the object's own id.
        WasmValue* obj = target && target->kind() == WasmValue::Kind::Number
            ? (std::size_t(target->number()) < made->elements().size() ? made->elements()[std::size_t(target->number())]
                                                                       : WasmHeap::undefined())
            : target;
        const QString what = text(at(0));
        Result done = WasmHeap::undefined();
        if (what == u"put" || what == u"insert") {
            auto decoded = decode(h, text(at(3)), at(4));
            if (!decoded)
                return thrown(u"SyntaxError"_qs, u"Cannot convert "_qs + text(at(4)) + u" to a BigInt"_qs);
            done = method(p, d, what == u"put" ? "put" : "insert", {obj, at(2), *decoded, at(3)});
        } else if (what == u"putObject" || what == u"insertObject") {
            // The package is handed the new object's initial value in the place where put and
            // insert have a datatype, so nothing is decoded here.
            done = method(p, d, what == u"putObject" ? "putObject" : "insertObject", {obj, at(2), at(3)});
            if (done)
                made->push(*done);
        } else if (what == u"splice") {
            done = method(p, d, "splice", {obj, at(2), at(3), at(4)});
        } else {
            return thrown(u"Error"_qs, u"No such edit: "_qs + what);
        }
        if (!done)
            return done;
    }
    return made;
}

Result cursor(WasmPackage& p, u32 d, const Args& a)
{
    return method(p, d, "getCursor", {arg(a, 0), arg(a, 1), atHeads(arg(a, 2)), arg(a, 3)});
}

// Makes cursors from the first position up to, but not including, the last: 2 and 5 give those of
// 2, 3 and 4. A bound that isn't a number counts as 0, and an empty or reversed range gives an
// empty list without calling the package.
Result cursors(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* found = h.array();
    WasmValue* from = arg(a, 1);
    WasmValue* to = arg(a, 2);
    const double first = from && from->kind() == WasmValue::Kind::Number ? from->number() : 0;
    const double last = to && to->kind() == WasmValue::Kind::Number ? to->number() : 0;
    for (double position = first; position < last; ++position) {
        auto one = method(p, d, "getCursor", {arg(a, 0), h.number(position), atHeads(arg(a, 3)), arg(a, 4)});
        if (!one)
            return one;
        found->push(*one);
    }
    return found;
}

Result history(WasmPackage& p, u32 d, const Args&)
{
    WasmHeap& h = p.heap();
    // The empty list says that no changes are known yet, so the metadata of the whole history
    // comes back. Only the hashes are kept, in the order the package gives.
    auto meta = method(p, d, "getChangesMeta", {h.array()});
    if (!meta)
        return meta;
    WasmValue* hashes = h.array();
    for (WasmValue* change : (*meta)->elements())
        hashes->push(change ? change->property(u"hash"_qs) : WasmHeap::undefined());
    return hashes;
}

Result readAhead(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* obj = arg(a, 0);
    WasmValue* paths = arg(a, 1);
    const bool withTexts = arg(a, 2) && arg(a, 2)->kind() == WasmValue::Kind::Boolean && arg(a, 2)->boolean();
    // With a list of objects the nth path starts at the nth object; otherwise all the paths start
    // at the same one.
    const bool each = obj && obj->kind() == WasmValue::Kind::Array;
    WasmValue* answers = h.array();
    if (!paths || paths->kind() != WasmValue::Kind::Array)
        return answers;
    for (std::size_t n = 0; n < paths->elements().size(); ++n) {
        WasmValue* path = paths->elements()[n];
        WasmValue* steps = h.array();
        WasmValue* at = each ? (n < obj->elements().size() ? obj->elements()[n] : WasmHeap::undefined()) : obj;
        WasmValue* full = nullptr;
        const std::size_t count = path && path->kind() == WasmValue::Kind::Array ? path->elements().size() : 0;
        // A path ends early at the first step that is absent or a scalar, as there is nothing
        // beneath it to read. That step is still part of the answer, so the caller sees where and
        // why the path stopped.
        for (std::size_t i = 0; i < count && at != nullptr; ++i) {
            auto got = method(p, d, "getWithType", {at, path->elements()[i]});
            if (!got)
                return got;
            full = isNullish(*got) ? nullptr : *got;
            steps->push(encode(h, full));
            at = full && isObjectType(typeOf(full)) ? payloadOf(full) : nullptr;
        }
        WasmValue* extra = nullptr;
        // Only a path followed to its end gets an extra: a list's length, or a text's content when
        // asked for. A path cut short has fewer steps than `count`, and an empty path has no
        // `full`.
        if (full && steps->elements().size() == count) {
            if (typeOf(full) == u"list") {
                auto length = method(p, d, "length", {payloadOf(full)});
                if (!length)
                    return length;
                extra = *length;
            } else if (typeOf(full) == u"text" && withTexts) {
                auto content = method(p, d, "text", {payloadOf(full)});
                if (!content)
                    return content;
                extra = *content;
            }
        }
        answers->push(pair(h, steps, extra));
    }
    return answers;
}

// The patches of the package with each path's objects resolved (see AutomergeGlue.js: resolvePatches):
// [action, object, prop, [object0, prop0, ...], payload] each, read in the document at `at` (now: none).
QString scalarType(const WasmValue* v)
{
    // The value of a mark comes without a datatype, so one is derived from the kind of value it
    // is.
    if (!v)
        return u"null"_qs;
    switch (v->kind()) {
    case WasmValue::Kind::Boolean:
        return u"boolean"_qs;
    case WasmValue::Kind::String:
        return u"str"_qs;
    case WasmValue::Kind::BigInt:
        return u"int"_qs;
    case WasmValue::Kind::Number:
        // A number doesn't tell whether it was stored as an integer: 3.5 is taken as f64 and 3 as
        // int, and so is an f64 that happens to be whole. Infinities and NaN count as f64.
        return std::trunc(v->number()) == v->number() && std::isfinite(v->number()) ? u"int"_qs : u"f64"_qs;
    case WasmValue::Kind::Date:
        return u"timestamp"_qs;
    case WasmValue::Kind::Bytes:
        return u"bytes"_qs;
    default:
        return u"null"_qs;
    }
}

Result resolvePatches(WasmPackage& p, u32 d, WasmValue* patches, WasmValue* at)
{
    WasmHeap& h = p.heap();
    // Ids found during this call, so that a prefix shared by several paths is looked up once. A
    // prop that turned out to hold no object is kept as empty text, which spares asking again.
    // This holds only because all lookups read the same state of the document.
    QHash<QString, WasmValue*> children;
    // The kind is part of the key because the index 0 and the map key "0" print alike. The zero
    // character keeps the parent's id from running into the rest: prop 0 adds a zero character and
    // then "number0" to the id.
    auto childKey = [](const QString& parent, const WasmValue* prop) -> QString {
        const bool number = prop && prop->kind() == WasmValue::Kind::Number;
        return parent + QChar(0) + (number ? u"number"_qs : u"string"_qs) + WasmJs::toString(prop);
    };
    auto idOf = [](const WasmValue* full) -> QString {
        return full && isObjectType(typeOf(full)) ? text(payloadOf(full)) : QString();
    };
    // The lambdas below can't return from the function, so a throw is kept here. Once it is set
    // they make no further calls, and the loop over the patches returns it before adding the patch
    // at hand.
    std::optional<WasmPackage::Thrown> failed;
    auto child = [&](const QString& parent, WasmValue* prop) -> QString {
        // An empty parent means that a step before this one led to no object in the state being
        // read. Everything beneath it then resolves to empty as well, without a call.
        if (parent.isEmpty() || failed)
            return {};
        const QString key = childKey(parent, prop);
        if (const auto known = children.constFind(key); known != children.cend())
            return text(*known);
        auto full = method(p, d, "getWithType", {h.string(parent), prop, atHeads(at)});
        if (!full) {
            failed = full.error();
            return {};
        }
        const QString id = idOf(isNullish(*full) ? nullptr : *full);
        children.insert(key, h.string(id));
        return id;
    };
    // Turns a bare value from a patch into a typed pair. Booleans, dates, bytes, null and
    // non-empty text show their type by themselves. The rest is read from the document: the number
    // 1 may be an int, a uint, a counter or an f64.
    auto valueAt = [&](const QString& obj, WasmValue* prop, WasmValue* shown) -> WasmValue* {
        if (shown) {
            switch (shown->kind()) {
            case WasmValue::Kind::String:
                // An empty string could be a str or a text object with nothing in it, so it goes
                // on to the lookup below.
                if (!shown->string().isEmpty())
                    return pair(h, h.string(u"str"_qs), shown);
                break;
            case WasmValue::Kind::Boolean:
                return pair(h, h.string(u"boolean"_qs), shown);
            case WasmValue::Kind::Date:
                return pair(h, h.string(u"timestamp"_qs), h.number(shown->number()));
            case WasmValue::Kind::Bytes:
                return pair(h, h.string(u"bytes"_qs), h.string(hex(shown->bytes())));
            default:
                break;
            }
        } else {
            return pair(h, h.string(u"null"_qs), nullptr);
        }
        if (obj.isEmpty() || failed)
            return nullptr;
        auto full = method(p, d, "getWithType", {h.string(obj), prop, atHeads(at)});
        if (!full) {
            failed = full.error();
            return nullptr;
        }
        WasmValue* got = isNullish(*full) ? nullptr : *full;
        // An object seen here is remembered under its parent and prop, so a later patch whose path
        // runs through it needs no lookup of its own.
        if (got && isObjectType(typeOf(got)))
            children.insert(childKey(obj, prop), payloadOf(got));
        return encode(h, got);
    };
    WasmValue* result = h.array();
    if (!patches || patches->kind() != WasmValue::Kind::Array)
        return result;
    for (WasmValue* patch : patches->elements()) {
        const QString action = text(patch->property(u"action"_qs));
        WasmValue* path = patch->property(u"path"_qs);
        const std::vector<WasmValue*> noSteps;
        const std::vector<WasmValue*>& keys =
            path && path->kind() == WasmValue::Kind::Array ? path->elements() : noSteps;
        // The path of a mark names the text itself, so all of it is walked and there is no prop.
        // For other actions the last key is a place inside the object: with the path ["note"], a
        // mark walks one step, while a put walks none and keeps "note" as its prop.
        const bool marks = action == u"mark" || action == u"unmark";
        const std::size_t depth = marks ? keys.size() : (keys.empty() ? 0 : keys.size() - 1);
        WasmValue* steps = h.array();
        QString obj = u"_root"_qs;
        for (std::size_t i = 0; i < depth; ++i) {
            steps->push(h.string(obj));
            steps->push(keys[i]);
            obj = child(obj, keys[i]);
        }
        WasmValue* prop = marks || keys.empty() ? nullptr : keys.back();
        WasmValue* payload = nullptr;
        if (action == u"put") {
            WasmValue* conflict = patch->property(u"conflict"_qs);
            // The payload of a put is [value pair, conflict], and a conflict flag that is missing
            // or no boolean counts as false.
            payload = pair(
                h, valueAt(obj, prop, patch->property(u"value"_qs)),
                WasmHeap::boolean(conflict && conflict->kind() == WasmValue::Kind::Boolean && conflict->boolean()));
        } else if (action == u"insert") {
            payload = h.array();
            WasmValue* inserted = patch->property(u"values"_qs);
            if (inserted && inserted->kind() == WasmValue::Kind::Array)
                for (std::size_t k = 0; k < inserted->elements().size(); ++k) {
                    // The patch gives one index for all its values, so the kth is looked up k
                    // places further: three values inserted at 4 are read at 4, 5 and 6.
                    const double index =
                        (prop && prop->kind() == WasmValue::Kind::Number ? prop->number() : 0) + double(k);
                    payload->push(valueAt(obj, h.number(index), inserted->elements()[k]));
                }
        } else if (action == u"splice") {
            payload = patch->property(u"value"_qs);
        } else if (action == u"del") {
            WasmValue* length = patch->property(u"length"_qs);
            // A deletion that gives no length removes one element.
            payload = length && length->kind() != WasmValue::Kind::Undefined ? length : h.number(1);
        } else if (action == u"inc") {
            // An increment comes without a datatype and is answered as an int; a big integer
            // becomes text here as it does in encode.
            payload = pair(h, h.string(u"int"_qs), numberOf(h, patch->property(u"value"_qs)));
        } else if (action == u"mark") {
            payload = h.array();
            WasmValue* list = patch->property(u"marks"_qs);
            if (list && list->kind() == WasmValue::Kind::Array)
                for (WasmValue* mark : list->elements()) {
                    WasmValue* value = mark->property(u"value"_qs);
                    WasmValue* entry = h.array();
                    entry->push(mark->property(u"name"_qs));
                    // Made into a pair first, so that encode gives dates and bytes their outgoing
                    // form: a date leaves as milliseconds and bytes leave as hex.
                    entry->push(encode(h, pair(h, h.string(scalarType(value)), value)));
                    entry->push(mark->property(u"start"_qs));
                    entry->push(mark->property(u"end"_qs));
                    payload->push(entry);
                }
        } else if (action == u"unmark") {
            // Shaped as a list of one mark whose value is null, so a reader can take both actions
            // apart in the same way.
            WasmValue* entry = h.array();
            entry->push(patch->property(u"name"_qs));
            entry->push(nullptr);
            entry->push(patch->property(u"start"_qs));
            entry->push(patch->property(u"end"_qs));
            payload = h.array();
            payload->push(entry);
        }
        if (failed)
            return std::unexpected(*failed);
        // An action that none of the branches above names still gives an entry, with a null
        // payload.
        WasmValue* out = h.array();
        out->push(h.string(action));
        out->push(h.string(obj));
        out->push(prop);
        out->push(steps);
        out->push(payload);
        result->push(out);
    }
    return result;
}

Result applyWithPatches(WasmPackage& p, u32 d, const Args& a)
{
    // The order matters: with the cursor at the present state before loading, the difference read
    // afterwards holds only what the loaded changes did. Without this step it would also repeat
    // earlier changes that had not been reported.
    if (auto moved = method(p, d, "updateDiffCursor", {}); !moved)
        return moved;
    if (auto loaded = method(p, d, "loadIncremental", {arg(a, 0)}); !loaded)
        return loaded;
    auto patches = method(p, d, "diffIncremental", {});
    if (!patches)
        return patches;
    return resolvePatches(p, d, *patches, nullptr);
}

// Leaves the cursor alone beforehand, so the patches cover everything since it was last moved.
Result patchesSinceCursor(WasmPackage& p, u32 d, const Args&)
{
    auto patches = method(p, d, "diffIncremental", {});
    if (!patches)
        return patches;
    return resolvePatches(p, d, *patches, nullptr);
}

Result diff(WasmPackage& p, u32 d, const Args& a)
{
    auto patches = method(p, d, "diff", {arg(a, 0), arg(a, 1)});
    if (!patches)
        return patches;
    // Ids and values are read at the second heads, the state the patches lead to; the present
    // document may have moved on and hold other objects at the same places.
    return resolvePatches(p, d, *patches, arg(a, 1));
}

Result mergeWithPatches(WasmPackage& p, u32 d, const Args& a)
{
    // The same order as in applyWithPatches, with a merge in the place of the load, so the patches
    // tell only what the merge brought in.
    if (auto moved = method(p, d, "updateDiffCursor", {}); !moved)
        return moved;
    if (auto merged = method(p, d, "merge", {arg(a, 0)}); !merged)
        return merged;
    auto patches = method(p, d, "diffIncremental", {});
    if (!patches)
        return patches;
    return resolvePatches(p, d, *patches, nullptr);
}

// Maps, lists and texts as plain values; counters and integers as numbers; timestamps and bytes have no
// JSON form: {json: value} or {noJson: "The timestamp value at /a has no JSON form."}.
Result toJson(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* at = atHeads(arg(a, 1));
    // There are two ways for the walk to stop: a throw from the package, which becomes the error
    // of the call, and a value without a JSON form, which is an ordinary answer. `plain` tests
    // both on entry, so nothing deeper is walked once either is set.
    std::optional<WasmPackage::Thrown> failed;
    std::optional<QString> noJson;
    std::function<WasmValue*(const QString&, WasmValue*, const QString&)> plain =
        [&](const QString& type, WasmValue* payload, const QString& where) -> WasmValue* {
        if (failed || noJson)
            return nullptr;
        if (type == u"map" || type == u"table") {
            WasmValue* object = h.object();
            auto keys = method(p, d, "keys", {payload, at});
            if (!keys) {
                failed = keys.error();
                return nullptr;
            }
            for (WasmValue* key : (*keys)->elements()) {
                auto full = method(p, d, "getWithType", {payload, key, at});
                if (!full) {
                    failed = full.error();
                    return nullptr;
                }
                object->setProperty(text(key), plain(typeOf(*full), payloadOf(*full), where + u'/' + text(key)));
            }
            return object;
        }
        if (type == u"list") {
            auto length = method(p, d, "length", {payload, at});
            if (!length) {
                failed = length.error();
                return nullptr;
            }
            WasmValue* array = h.array();
            for (std::size_t j = 0; j < std::size_t((*length)->number()); ++j) {
                auto full = method(p, d, "getWithType", {payload, h.number(double(j)), at});
                if (!full) {
                    failed = full.error();
                    return nullptr;
                }
                array->push(plain(typeOf(*full), payloadOf(*full), where + u'/' + QString::number(j)));
            }
            return array;
        }
        if (type == u"text") {
            auto content = method(p, d, "text", {payload, at});
            if (!content) {
                failed = content.error();
                return nullptr;
            }
            return *content;
        }
        if (type == u"timestamp" || type == u"bytes") {
            noJson =
                u"The "_qs + type + u" value at "_qs + (where.isEmpty() ? u"/"_qs : where) + u" has no JSON form."_qs;
            return nullptr;
        }
        // Plain JSON wants numbers, so big integers become doubles here and lose digits past 2^53,
        // where encode would keep them as text: 9007199254740993 comes out as 9007199254740992.
        if (type == u"int" || type == u"uint" || type == u"counter")
            return payload && payload->kind() == WasmValue::Kind::BigInt ? h.number(double(payload->bigInt()))
                                                                         : payload;
        return payload;
    };
    WasmValue* obj = arg(a, 0);
    QString type = u"map"_qs;
    // The root's id is fixed and it is a map, so only other objects need their type looked up.
    if (text(obj) != u"_root") {
        auto info = method(p, d, "objInfo", {obj, at});
        if (!info)
            return info;
        type = text((*info)->property(u"type"_qs));
    }
    WasmValue* json = plain(type, obj, QString());
    if (failed)
        return std::unexpected(*failed);
    WasmValue* result = h.object();
    // The answer has one of the two properties, never both. When `noJson` is set, the partly
    // filled value in `json` is left out.
    if (noJson)
        result->setProperty(u"noJson"_qs, h.string(*noJson));
    else
        result->setProperty(u"json"_qs, json);
    return result;
}

// An object and everything under it, value by value (the glue's `walked`): scalars as `encode` gives
// them, ["text", content], ["map", id, [key, node, ...]] and ["list", id, [node, ...]].
Result treeWalked(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* at = atHeads(arg(a, 1));
    std::optional<WasmPackage::Thrown> failed;
    std::function<WasmValue*(const QString&, WasmValue*)> walked = [&](const QString& type,
                                                                       WasmValue* obj) -> WasmValue* {
        if (failed)
            return nullptr;
        if (type == u"text") {
            auto content = method(p, d, "text", {obj, at});
            if (!content) {
                failed = content.error();
                return nullptr;
            }
            return pair(h, h.string(u"text"_qs), *content);
        }
        WasmValue* held = h.array();
        // A scalar becomes its pair and an object is walked in turn. A text object therefore gives
        // ["text", content], while a string stored as a scalar gives ["str", content].
        auto node = [&](WasmValue* full) -> WasmValue* {
            WasmValue* got = isNullish(full) ? nullptr : full;
            return got && isObjectType(typeOf(got)) ? walked(typeOf(got), payloadOf(got)) : encode(h, got);
        };
        if (type == u"list") {
            auto length = method(p, d, "length", {obj, at});
            if (!length) {
                failed = length.error();
                return nullptr;
            }
            for (std::size_t i = 0; i < std::size_t((*length)->number()); ++i) {
                auto full = method(p, d, "getWithType", {obj, h.number(double(i)), at});
                if (!full) {
                    failed = full.error();
                    return nullptr;
                }
                held->push(node(*full));
            }
        } else {
            auto keys = method(p, d, "keys", {obj, at});
            if (!keys) {
                failed = keys.error();
                return nullptr;
            }
            for (WasmValue* key : (*keys)->elements()) {
                auto full = method(p, d, "getWithType", {obj, key, at});
                if (!full) {
                    failed = full.error();
                    return nullptr;
                }
                // Keys and nodes alternate in one flat list: a map with a = 1 and b = true gives
                // ["a", ["int", 1], "b", ["boolean", true]].
                held->push(key);
                held->push(node(*full));
            }
        }
        WasmValue* shaped = h.array();
        // A table is read by its keys like a map and is answered under that name, so a reader
        // doesn't need a case for it.
        shaped->push(h.string(type == u"table" ? u"map"_qs : type));
        shaped->push(obj);
        shaped->push(held);
        return shaped;
    };
    WasmValue* obj = arg(a, 0);
    QString type = u"map"_qs;
    if (text(obj) != u"_root") {
        auto info = method(p, d, "objInfo", {obj, at});
        if (!info)
            return info;
        type = text((*info)->property(u"type"_qs));
    }
    WasmValue* result = walked(type, obj);
    // A failure somewhere below leaves null nodes in the tree built so far, so the tree is dropped
    // in favour of the error.
    if (failed)
        return std::unexpected(*failed);
    return result;
}

// An object and everything under it at once (the glue's `tree`): the package materializes the whole
// object inside the module; its scalars keep their types through makers registered while it runs, and
// its maps and lists carry their ids under Symbol.for("_am_objectId"). Materializing moves the diff
// cursor, so with patches started (`keepCursor`) the tree is walked value by value instead.
const QString objectIdKey = QChar(0xffff) + u"_am_objectId"_qs;
// Set on what the makers below return. It tells a typed scalar from a map in the document that
// happens to have keys named "type" and "payload".
const QString typedKey = QChar(0xffff) + u"qw.typed"_qs;
// The datatypes that need a maker: materialized plainly, a 5 wouldn't say whether it was an int, a
// uint, a counter or an f64, and a str would look like a text. Booleans and null are missing here
// because their kind says enough.
const char* const typedScalars[] = {"str", "int", "uint", "f64", "counter", "timestamp", "bytes"};

std::optional<WasmValue*> shapedValue(WasmHeap& h, WasmValue* made);

// Builds the node of one object, calling shapedValue for its members, which comes back here for
// nested objects. A single value of unknown form anywhere below makes the whole result empty, so
// the caller gets a complete tree or none.
std::optional<WasmValue*> shaped(WasmHeap& h, WasmValue* made, const QString& type, WasmValue* id)
{
    if (type == u"text")
        return pair(h, h.string(u"text"_qs), made);
    WasmValue* held = h.array();
    if (!made)
        return std::nullopt;
    if (type == u"list") {
        for (WasmValue* element : made->elements()) {
            std::optional<WasmValue*> node = shapedValue(h, element);
            if (!node)
                return std::nullopt;
            held->push(*node);
        }
    } else {
        for (const auto& [key, member] : made->properties()) {
            // Symbol keys, such as the one that holds the object's id, belong to the package and
            // aren't part of the document's data.
            if (WasmJs::isSymbolKey(key))
                continue;
            std::optional<WasmValue*> node = shapedValue(h, member);
            if (!node)
                return std::nullopt;
            held->push(h.string(key));
            held->push(*node);
        }
    }
    WasmValue* result = h.array();
    result->push(h.string(type == u"list" ? u"list"_qs : u"map"_qs));
    result->push(id);
    result->push(held);
    return result;
}

std::optional<WasmValue*> shapedValue(WasmHeap& h, WasmValue* made)
{
    if (!made)
        return pair(h, h.string(u"null"_qs), nullptr);
    switch (made->kind()) {
    // Strings of type str went through a maker and arrive as typed objects, so a bare string is
    // the content of a text object.
    case WasmValue::Kind::String:
        return pair(h, h.string(u"text"_qs), made);
    case WasmValue::Kind::Boolean:
        return pair(h, h.string(u"boolean"_qs), made);
    case WasmValue::Kind::Object:
    case WasmValue::Kind::Array: {
        // Maps and lists of the document carry an id and are recognized by it first; what a maker
        // returned carries the mark under typedKey instead.
        WasmValue* id = made->property(objectIdKey);
        if (id && id->kind() != WasmValue::Kind::Undefined)
            return shaped(h, made, made->kind() == WasmValue::Kind::Array ? u"list"_qs : u"map"_qs, id);
        if (made->property(typedKey) != WasmHeap::undefined()) {
            WasmValue* full = h.array();
            full->push(made->property(u"type"_qs));
            full->push(made->property(u"payload"_qs));
            return encode(h, full);
        }
        break;
    }
    default:
        break;
    }
    // Reached by a bare number, big integer, date or bytes, for instance: without a maker's mark
    // the datatype isn't known, and none is made up.
    return std::nullopt;
}

// What the package materialized for the object the glue's `tree` reads, with the object's type and id.
struct Materialized {
    WasmValue* made = nullptr;
    QString type;
    // The outermost object's id as the caller gave it. The ids of the objects beneath it are read
    // from the materialized values.
    WasmValue* id = nullptr;
};

// Only a boolean true counts; with the argument missing or of another kind, the tree may be
// materialized and the cursor moves.
bool keepsCursor(const Args& a)
{
    return arg(a, 2) && arg(a, 2)->kind() == WasmValue::Kind::Boolean && arg(a, 2)->boolean();
}

// The common first half of tree, callForJson and callForBytes: finds the object's type, registers
// the makers, materializes and takes the makers off again. Since materializing moves the diff
// cursor, callers test keepsCursor before they come here.
WasmPackage::Result<Materialized> materialized(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* obj = arg(a, 0);
    WasmValue* at = atHeads(arg(a, 1));
    QString type = u"map"_qs;
    if (text(obj) != u"_root") {
        auto info = method(p, d, "objInfo", {obj, at});
        if (!info)
            return std::unexpected(info.error());
        type = text((*info)->property(u"type"_qs));
    }
    // Stands in for the second function registerDatatype is given. It has nothing to do, as
    // nothing is written to the document while the makers are registered.
    WasmValue* noMaker = h.function([](WasmValue*, const std::vector<WasmValue*>&) { return WasmHeap::undefined(); });
    for (const char* scalar : typedScalars) {
        const QString name = QString::fromLatin1(scalar);
        // An int 5 becomes an object with the mark, type "int" and payload 5. The name is captured
        // by value because the maker runs during materialize, when this turn of the loop and its
        // variable are gone.
        WasmValue* maker = h.function([&h, name](WasmValue*, const std::vector<WasmValue*>& given) {
            WasmValue* typed = h.object();
            typed->setProperty(typedKey, WasmHeap::boolean(true));
            typed->setProperty(u"type"_qs, h.string(name));
            typed->setProperty(u"payload"_qs, given.empty() ? WasmHeap::undefined() : given[0]);
            return typed;
        });
        if (auto registered = method(p, d, "registerDatatype", {h.string(name), maker, noMaker}); !registered)
            return std::unexpected(registered.error());
    }
    auto made = method(p, d, "materialize", {obj, at});
    // The makers are taken off before the result is looked at, so a throw from materialize doesn't
    // leave them on the document, where they would change what later reads give. What these calls
    // return is ignored: the answer is already decided.
    for (const char* scalar : typedScalars)
        method(p, d, "registerDatatype",
               {h.string(QString::fromLatin1(scalar)), WasmHeap::undefined(), WasmHeap::undefined()});
    if (!made)
        return std::unexpected(made.error());
    return Materialized{*made, type == u"table" ? u"map"_qs : type, obj};
}

Result tree(WasmPackage& p, u32 d, const Args& a)
{
    // The only way to treeWalked, which has no name of its own in the table of functions.
    if (keepsCursor(a))
        return treeWalked(p, d, a);
    auto read = materialized(p, d, a);
    if (!read)
        return std::unexpected(read.error());
    std::optional<WasmValue*> result = shaped(p.heap(), read->made, read->type, read->id);
    if (!result)
        return thrown(u"Error"_qs, u"The package materialized a value of no known type."_qs);
    return *result;
}

// The same answer as `tree` gives, as the JSON the engine would make of it, written straight from what
// the package materialized: no second tree of values to build, convert and let go. Nothing where a value
// is not one this form knows; the caller then converts `tree`'s answer, which says what is wrong.
std::optional<JSONValue> plainJson(const WasmValue* v)
{
    if (!v)
        return JSONValue();
    switch (v->kind()) {
    case WasmValue::Kind::Undefined:
    case WasmValue::Kind::Null:
        return JSONValue();
    case WasmValue::Kind::Boolean:
        return JSONValue(v->boolean());
    case WasmValue::Kind::Number:
        // JSON has no form for NaN and infinities; they become null, as a script's JSON.stringify
        // writes them.
        return std::isfinite(v->number()) ? JSONValue(v->number()) : JSONValue();
    case WasmValue::Kind::String:
        return JSONValue(v->string());
    default:
        // Big integers, dates, bytes and containers have no plain form; encodedJson and shapedJson
        // deal with those they know before they come here.
        return std::nullopt;
    }
}

// Passes a refusal on, so callers can hand over the result of plainJson untested. A JSON null is a
// payload like any other and isn't taken for a refusal.
std::optional<JSONValue> jsonPair(const QString& type, std::optional<JSONValue> payload)
{
    if (!payload)
        return std::nullopt;
    return JSONValue(JSONArray{JSONValue(type), std::move(*payload)});
}

std::optional<JSONValue> shapedJson(const WasmValue* made, const QString& type, const WasmValue* id);

// `encode` of a typed scalar, as JSON.
std::optional<JSONValue> encodedJson(const WasmValue* typed)
{
    // Has to agree with encode case by case, since the caller may get its answer by either way and
    // must not see a difference.
    const WasmValue* typeValue = typed->property(u"type"_qs);
    const WasmValue* payload = typed->property(u"payload"_qs);
    if (!typeValue || typeValue->kind() != WasmValue::Kind::String)
        return std::nullopt;
    const QString& type = typeValue->string();
    if (type == u"timestamp") {
        const double ms = payload && payload->kind() == WasmValue::Kind::Date ? payload->number() : std::nan("");
        // Where encode gives NaN for an invalid date, its JSON form is null, so null is written
        // directly.
        return jsonPair(type, std::isfinite(ms) ? JSONValue(ms) : JSONValue());
    }
    if (type == u"bytes")
        return jsonPair(
            type, JSONValue(payload && payload->kind() == WasmValue::Kind::Bytes ? hex(payload->bytes()) : QString()));
    // Only big integers become text; a plain number under the same datatypes goes on to the last
    // line and stays a number.
    if ((type == u"int" || type == u"uint" || type == u"counter") && payload
        && payload->kind() == WasmValue::Kind::BigInt)
        return jsonPair(type, JSONValue(WasmJs::toString(payload)));
    return jsonPair(type, plainJson(payload));
}

// Follows the cases of shapedValue in the same order. A kind of value added there has to be added
// here and in TreeWriter::value too, or the outputs of the tree drift apart.
std::optional<JSONValue> shapedValueJson(const WasmValue* made)
{
    if (!made)
        return jsonPair(u"null"_qs, JSONValue());
    switch (made->kind()) {
    case WasmValue::Kind::String:
        return jsonPair(u"text"_qs, JSONValue(made->string()));
    case WasmValue::Kind::Boolean:
        return jsonPair(u"boolean"_qs, JSONValue(made->boolean()));
    case WasmValue::Kind::Object:
    case WasmValue::Kind::Array: {
        const WasmValue* id = made->property(objectIdKey);
        if (id && id->kind() != WasmValue::Kind::Undefined)
            return shapedJson(made, made->kind() == WasmValue::Kind::Array ? u"list"_qs : u"map"_qs, id);
        if (made->property(typedKey) != WasmHeap::undefined())
            return encodedJson(made);
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

std::optional<JSONValue> shapedJson(const WasmValue* made, const QString& type, const WasmValue* id)
{
    if (type == u"text")
        return jsonPair(u"text"_qs, plainJson(made));
    if (!made)
        return std::nullopt;
    std::optional<JSONValue> idJson = plainJson(id);
    if (!idJson)
        return std::nullopt;
    JSONArray held;
    if (type == u"list") {
        held.reserve(qsizetype(made->elements().size()));
        for (const WasmValue* element : made->elements()) {
            std::optional<JSONValue> node = shapedValueJson(element);
            if (!node)
                return std::nullopt;
            held.append(std::move(*node));
        }
    } else {
        // Room for a key and a node per property. The symbol keys skipped below make this slightly
        // more than is needed, which does no harm.
        held.reserve(qsizetype(made->properties().size()) * 2);
        for (const auto& [key, member] : made->properties()) {
            if (WasmJs::isSymbolKey(key))
                continue;
            std::optional<JSONValue> node = shapedValueJson(member);
            if (!node)
                return std::nullopt;
            held.append(JSONValue(key));
            held.append(std::move(*node));
        }
    }
    return JSONValue(
        JSONArray{JSONValue(type == u"list" ? u"list"_qs : u"map"_qs), std::move(*idJson), JSONValue(std::move(held))});
}

// The same answer as `tree` gives, in the compact form AutomergeForms::treeFromBytes reads, written
// straight from what the package materialized: one pass over it, no value made per node. Each node is a
// tag byte and its payload; numbers are in this machine's byte order (the answer never leaves the
// process), texts are a count of UTF-16 units and the units. False where a value is not one whose JSON
// `tree` would read back without a refusal: the caller then takes the JSON, which says what is wrong.
class TreeWriter {
public:
    // Meaningful only after node has returned true; after a refusal it holds the part written up
    // to then.
    QByteArray bytes;

    // A container is its tag, its id, a count of four bytes and then its elements, or keys and
    // values in turn. A list with the id "ab" that holds only true takes 15 bytes: 1 for the tag,
    // 4 + 4 for the id, 4 for the count and 2 for the boolean.
    bool node(const WasmValue* made, const QString& type, const WasmValue* id)
    {
        if (type == u"text") {
            if (!made || made->kind() != WasmValue::Kind::String)
                return false;
            tag('x');
            text(made->string());
            return true;
        }
        if (!made || !id || id->kind() != WasmValue::Kind::String)
            return false;
        const bool list = type == u"list";
        tag(list ? 'l' : 'm');
        text(id->string());
        // The number of members is known only once symbol keys have been skipped, so a zero holds
        // the place until the end. The place is kept as an offset because appending can move the
        // buffer, and memcpy fills it because it needn't be aligned.
        const qsizetype countAt = bytes.size();
        put(quint32(0));
        quint32 count = 0;
        if (list) {
            for (const WasmValue* element : made->elements()) {
                if (!value(element))
                    return false;
                ++count;
            }
        } else {
            for (const auto& [key, member] : made->properties()) {
                if (WasmJs::isSymbolKey(key))
                    continue;
                text(key);
                if (!value(member))
                    return false;
                ++count;
            }
        }
        std::memcpy(bytes.data() + countAt, &count, sizeof count);
        return true;
    }

private:
    void tag(char c) { bytes.append(c); }
    // The type of the argument sets how many bytes are written, so callers cast to the width they
    // mean: quint32 for counts, quint8 for a boolean.
    template<typename T> void put(T v) { bytes.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v)); }
    void text(const QString& s)
    {
        put(quint32(s.size()));
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
    }

    bool value(const WasmValue* made)
    {
        if (!made) {
            tag('n');
            return true;
        }
        switch (made->kind()) {
        case WasmValue::Kind::String:
            // 'x' is the content of a text object; a string stored as a scalar has a maker's mark
            // and is written by `typed` under 's'.
            tag('x');
            text(made->string());
            return true;
        case WasmValue::Kind::Boolean:
            tag('b');
            put(quint8(made->boolean() ? 1 : 0));
            return true;
        case WasmValue::Kind::Object:
        case WasmValue::Kind::Array: {
            const WasmValue* id = made->property(objectIdKey);
            if (id && id->kind() != WasmValue::Kind::Undefined)
                return node(made, made->kind() == WasmValue::Kind::Array ? u"list"_qs : u"map"_qs, id);
            if (made->property(typedKey) != WasmHeap::undefined())
                return typed(made);
            return false;
        }
        default:
            return false;
        }
    }

    // A whole number as the JSON form's reader takes it: a safe JSON number, or a big integer in range.
    template<typename Integer> bool integer(char c, const WasmValue* payload)
    {
        if (!payload)
            return false;
        if (payload->kind() == WasmValue::Kind::Number) {
            const double n = payload->number();
            // 9007199254740991 is 2^53 - 1, the last whole number before doubles begin to skip
            // some. The test also comes before the cast for a reason: converting NaN or a value
            // out of range to an integer is undefined in C++.
            if (!std::isfinite(n) || std::trunc(n) != n || std::fabs(n) > 9007199254740991.0
                || (std::is_unsigned_v<Integer> && n < 0))
                return false;
            tag(c);
            put(Integer(n));
            return true;
        }
        if (payload->kind() != WasmValue::Kind::BigInt)
            return false;
        const __int128 n = payload->bigInt();
        // Compared in 128 bits, where the limits of both types fit. For qint64, 2^63 - 1 passes
        // and 2^63 is refused; for quint64 the range is 0 to 2^64 - 1.
        if (n < __int128(std::numeric_limits<Integer>::min()) || n > __int128(std::numeric_limits<Integer>::max()))
            return false;
        tag(c);
        put(Integer(n));
        return true;
    }

    // Stricter than encodedJson: where that writes null for an invalid date or empty text for a
    // bytes payload of the wrong kind, this refuses, and the caller turns to the JSON form.
    bool typed(const WasmValue* made)
    {
        const WasmValue* typeValue = made->property(u"type"_qs);
        const WasmValue* payload = made->property(u"payload"_qs);
        if (!typeValue || typeValue->kind() != WasmValue::Kind::String)
            return false;
        const QString& type = typeValue->string();
        if (type == u"str") {
            if (!payload || payload->kind() != WasmValue::Kind::String)
                return false;
            tag('s');
            text(payload->string());
            return true;
        }
        if (type == u"int")
            return integer<qint64>('i', payload);
        if (type == u"uint")
            return integer<quint64>('u', payload);
        // A counter is signed like an int but has its own tag, so the reader can tell the two
        // apart.
        if (type == u"counter")
            return integer<qint64>('c', payload);
        if (type == u"f64") {
            if (!payload || payload->kind() != WasmValue::Kind::Number || !std::isfinite(payload->number()))
                return false;
            tag('f');
            put(payload->number());
            return true;
        }
        if (type == u"timestamp") {
            if (!payload || payload->kind() != WasmValue::Kind::Date)
                return false;
            const double ms = payload->number();
            // The date is stored as whole milliseconds in a qint64, so fractions and values beyond
            // 2^53 - 1 are refused instead of being rounded.
            if (!std::isfinite(ms) || std::trunc(ms) != ms || std::fabs(ms) > 9007199254740991.0)
                return false;
            tag('t');
            put(qint64(ms));
            return true;
        }
        if (type == u"bytes") {
            if (!payload || payload->kind() != WasmValue::Kind::Bytes)
                return false;
            tag('y');
            // The bytes are written raw after their count, without the detour through hex that the
            // JSON form needs.
            put(quint32(payload->bytes().size()));
            bytes.append(payload->bytes());
            return true;
        }
        return false;
    }
};

WasmPackage::Result<u32> made(WasmPackage::Result<u32> document)
{
    return document;
}

} // namespace

namespace WasmGlue {

WasmPackage::Result<u32> create(WasmPackage& package, WasmValue* actor)
{
    WasmValue* options = package.heap().object();
    // Without an actor the property is left off entirely instead of being set to null, and the
    // choice is the package's.
    if (actor)
        options->setProperty(u"actor"_qs, actor);
    return made(package.create(options));
}

WasmPackage::Result<u32> load(WasmPackage& package, WasmValue* bytes, WasmValue* actor)
{
    WasmValue* options = package.heap().object();
    if (actor)
        options->setProperty(u"actor"_qs, actor);
    return made(package.load(bytes, options));
}

std::optional<WasmPackage::Result<WasmValue*>> call(WasmPackage& package, const QString& name, u32 document,
                                                    const std::vector<WasmValue*>& arguments)
{
    // Never destroyed: a thread may still be calling in as the process exits.
    static const QHash<QString, Function>& functions = *new QHash<QString, Function>{
        {u"value"_qs, value},
        {u"conflicts"_qs, conflicts},
        {u"values"_qs, values},
        {u"itemFields"_qs, itemFields},
        {u"entries"_qs, entries},
        {u"put"_qs, put},
        {u"insert"_qs, insert},
        {u"edits"_qs, edits},
        {u"cursor"_qs, cursor},
        {u"cursors"_qs, cursors},
        {u"history"_qs, history},
        {u"readAhead"_qs, readAhead},
        {u"applyWithPatches"_qs, applyWithPatches},
        {u"patchesSinceCursor"_qs, patchesSinceCursor},
        {u"diff"_qs, diff},
        {u"mergeWithPatches"_qs, mergeWithPatches},
        {u"toJson"_qs, toJson},
        {u"tree"_qs, tree},
    };
    const auto found = functions.constFind(name);
    // An empty optional means that the name isn't one of the functions above. A function that ran
    // and threw gives a Result holding the error, so the two cases can't be confused.
    if (found == functions.cend())
        return std::nullopt;
    return (*found)(package, document, arguments);
}

std::optional<WasmPackage::Result<JSONValue>> callForJson(WasmPackage& package, const QString& name, u32 document,
                                                          const std::vector<WasmValue*>& arguments)
{
    // Only a materialized tree can be written directly. Other functions, and a tree that has to
    // keep the cursor, are left to `call`.
    if (name != u"tree" || keepsCursor(arguments))
        return std::nullopt;
    auto read = materialized(package, document, arguments);
    if (!read)
        return std::unexpected(read.error());
    std::optional<JSONValue> json = shapedJson(read->made, read->type, read->id);
    // Nothing is reported as an error here: the empty optional sends the caller to `call`, which
    // reads the object afresh and raises the error itself.
    if (!json)
        return std::nullopt;
    return std::move(*json);
}

// There are three outcomes besides an error: an empty optional when this form doesn't serve the
// call, an empty array when the tree was read but holds a value the form can't carry, and
// otherwise the tree.
std::optional<WasmPackage::Result<QByteArray>> callForBytes(WasmPackage& package, const QString& name, u32 document,
                                                            const std::vector<WasmValue*>& arguments)
{
    if (name != u"tree" || keepsCursor(arguments))
        return std::nullopt;
    auto read = materialized(package, document, arguments);
    if (!read)
        return std::unexpected(read.error());
    TreeWriter writer;
    // A written tree starts with a tag byte and so is never empty, which leaves the empty array
    // free to stand for a refusal. The partial bytes in the writer are dropped.
    if (!writer.node(read->made, read->type, read->id))
        return QByteArray();
    return std::move(writer.bytes);
}

} // namespace WasmGlue
