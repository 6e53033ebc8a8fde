#include "WasmGlue.h"

#include <QHash>

#include <cmath>

namespace {

using Result = WasmPackage::Result<WasmValue*>;
using Args = std::vector<WasmValue*>;

WasmValue* arg(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i] : WasmHeap::undefined();
}

bool isNullish(const WasmValue* v)
{
    return !v || v->kind() == WasmValue::Kind::Undefined;
}

bool isObjectType(const QString& type)
{
    return type == u"map" || type == u"list" || type == u"text" || type == u"table";
}

QString typeOf(const WasmValue* full)
{
    if (!full || full->kind() != WasmValue::Kind::Array || full->elements().empty())
        return {};
    const WasmValue* type = full->elements()[0];
    return type && type->kind() == WasmValue::Kind::String ? type->string() : QString();
}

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

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// The glue's `number`: a big integer as decimal text, so that no digit is lost; anything else as it is.
WasmValue* numberOf(WasmHeap& h, WasmValue* v)
{
    if (v && v->kind() == WasmValue::Kind::BigInt)
        return h.string(WasmJs::toString(v));
    return v;
}

// The glue's `encode`: [datatype, payload] as it leaves for C++.
WasmValue* encode(WasmHeap& h, WasmValue* full)
{
    if (isNullish(full))
        return nullptr;
    const QString type = typeOf(full);
    WasmValue* payload = payloadOf(full);
    WasmValue* typeValue = full->elements()[0];
    if (isObjectType(type))
        return pair(h, typeValue, payload);
    if (type == u"timestamp")
        return pair(h, typeValue, h.number(payload && payload->kind() == WasmValue::Kind::Date ? payload->number() : std::nan("")));
    if (type == u"bytes")
        return pair(h, typeValue, h.string(payload && payload->kind() == WasmValue::Kind::Bytes ? hex(payload->bytes()) : QString()));
    if (type == u"int" || type == u"uint" || type == u"counter")
        return pair(h, typeValue, numberOf(h, payload));
    return pair(h, typeValue, payload);
}

// The glue's `decode`: a value given as [datatype, payload] as the package takes it.
std::optional<WasmValue*> decode(WasmHeap& h, const QString& type, WasmValue* payload)
{
    if (type == u"timestamp") {
        double ms = std::nan("");
        if (payload && payload->kind() == WasmValue::Kind::Number)
            ms = payload->number();
        else if (payload && payload->kind() == WasmValue::Kind::String)
            ms = payload->string().toDouble();
        return h.date(std::isfinite(ms) && std::fabs(ms) <= 8.64e15 ? std::trunc(ms) + 0.0 : std::nan(""));
    }
    if (type == u"bytes") {
        const QString text = payload && payload->kind() == WasmValue::Kind::String ? payload->string() : QString();
        QByteArray bytes(text.size() / 2, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bool ok = false;
            const int byte = text.mid(i * 2, 2).toInt(&ok, 16);
            bytes[i] = char(ok ? byte : 0); // parseInt of no hex digits is NaN, which a Uint8Array stores as 0
        }
        return h.bytes(bytes);
    }
    if ((type == u"int" || type == u"uint" || type == u"counter") && payload && payload->kind() == WasmValue::Kind::String) {
        bool ok = false;
        const QString text = payload->string().trimmed();
        __int128 n = 0;
        const bool negative = text.startsWith(u'-');
        qsizetype i = negative || text.startsWith(u'+') ? 1 : 0;
        ok = i < text.size();
        for (; i < text.size() && ok; ++i) {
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

WasmValue* atHeads(WasmValue* heads)
{
    return heads ? heads : WasmHeap::undefined();
}

Result method(WasmPackage& p, u32 d, const char* name, const Args& args)
{
    return p.call(d, QString::fromLatin1(name), args);
}

std::unexpected<WasmPackage::Thrown> thrown(const QString& name, const QString& message)
{
    return std::unexpected(WasmPackage::Thrown{name, message});
}

QString text(const WasmValue* v)
{
    return v && v->kind() == WasmValue::Kind::String ? v->string() : WasmJs::toString(v);
}

using Function = Result (*)(WasmPackage&, u32, const Args&);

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
    if (*all && (*all)->kind() == WasmValue::Kind::Array)
        for (WasmValue* each : (*all)->elements()) {
            WasmValue* full = h.array();
            full->push(each && !each->elements().empty() ? each->elements()[0] : WasmHeap::undefined());
            full->push(each && each->elements().size() > 1 ? each->elements()[1] : WasmHeap::undefined());
            result->push(encode(h, full));
        }
    return result;
}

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

Result put(WasmPackage& p, u32 d, const Args& a)
{
    const QString type = text(arg(a, 2));
    auto decoded = decode(p.heap(), type, arg(a, 3));
    if (!decoded)
        return thrown(u"SyntaxError"_qs, u"Cannot convert "_qs + text(arg(a, 3)) + u" to a BigInt"_qs);
    auto done = method(p, d, "put", {arg(a, 0), arg(a, 1), *decoded, arg(a, 2)});
    if (!done)
        return done;
    return WasmHeap::undefined();
}

Result insert(WasmPackage& p, u32 d, const Args& a)
{
    const QString type = text(arg(a, 2));
    auto decoded = decode(p.heap(), type, arg(a, 3));
    if (!decoded)
        return thrown(u"SyntaxError"_qs, u"Cannot convert "_qs + text(arg(a, 3)) + u" to a BigInt"_qs);
    auto done = method(p, d, "insert", {arg(a, 0), arg(a, 1), *decoded, arg(a, 2)});
    if (!done)
        return done;
    return WasmHeap::undefined();
}

Result edits(WasmPackage& p, u32 d, const Args& a)
{
    WasmHeap& h = p.heap();
    WasmValue* made = h.array();
    WasmValue* list = arg(a, 0);
    if (!list || list->kind() != WasmValue::Kind::Array)
        return thrown(u"TypeError"_qs, u"edits is not a list"_qs);
    for (WasmValue* edit : list->elements()) {
        auto at = [&](std::size_t i) { return edit && i < edit->elements().size() ? edit->elements()[i] : WasmHeap::undefined(); };
        WasmValue* target = at(1);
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
        for (std::size_t i = 0; i < count && at != nullptr; ++i) {
            auto got = method(p, d, "getWithType", {at, path->elements()[i]});
            if (!got)
                return got;
            full = isNullish(*got) ? nullptr : *got;
            steps->push(encode(h, full));
            at = full && isObjectType(typeOf(full)) ? payloadOf(full) : nullptr;
        }
        WasmValue* extra = nullptr;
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

WasmPackage::Result<u32> made(WasmPackage::Result<u32> document)
{
    return document;
}

} // namespace

namespace WasmGlue {

WasmPackage::Result<u32> create(WasmPackage& package, WasmValue* actor)
{
    WasmValue* options = package.heap().object();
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
    static const QHash<QString, Function> functions = {
        {u"value"_qs, value},       {u"conflicts"_qs, conflicts}, {u"values"_qs, values},   {u"itemFields"_qs, itemFields},
        {u"entries"_qs, entries},   {u"put"_qs, put},             {u"insert"_qs, insert},   {u"edits"_qs, edits},
        {u"cursor"_qs, cursor},     {u"cursors"_qs, cursors},     {u"history"_qs, history}, {u"readAhead"_qs, readAhead},
    };
    const auto found = functions.constFind(name);
    if (found == functions.cend())
        return std::nullopt;
    return (*found)(package, document, arguments);
}

} // namespace WasmGlue
