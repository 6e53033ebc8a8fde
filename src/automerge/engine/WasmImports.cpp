// The package's module's imports, written as the package's wasm-bindgen glue defines them, over the
// values of WasmHeap. An import that would throw in JavaScript throws the same error into the module.
// Functions, iterators and property descriptors have no values here: the imports that need them throw a
// TypeError, which the module answers as a failed call (the layer never asks for what uses them).
#include "WasmModule.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using Ref = wasm_rt_externref_t;

// A null pointer here is JavaScript's null, while undefined is a value with a kind of its own, so
// callers must test the pointer before asking for kind().
WasmValue* value(Ref ref)
{
    return static_cast<WasmValue*>(ref);
}

Ref ref(WasmValue* v)
{
    return v;
}

// Null matches no kind, because the pointer is tested before kind() is read. After a true answer
// the caller can use that kind's accessors without another null test.
bool isKind(Ref r, WasmValue::Kind kind)
{
    return value(r) && value(r)->kind() == kind;
}

// Covers both of JavaScript's empty values: the null pointer and the Undefined kind.
bool isNullish(Ref r)
{
    return !value(r) || value(r)->kind() == WasmValue::Kind::Undefined;
}

[[noreturn]] void throwTypeError(WasmImportHost* host, const char* message)
{
    // The error is built in an inner block so that the temporary QStrings are destroyed before
    // wasmThrow, which leaves this frame without running destructors. Only plain pointers are left
    // here at the throw.
    WasmValue* error;
    {
        error = host->heap->error(QStringLiteral("TypeError"), QString::fromLatin1(message));
    }
    wasmThrow(error);
}

// Reading a property of a value: objects and errors by key, arrays and Uint8Arrays by index and length,
// strings by length; undefined for anything else a primitive would answer. Null and undefined throw.
WasmValue* get(WasmImportHost* host, Ref target, const QString& key)
{
    WasmValue* t = value(target);
    if (!t || t->kind() == WasmValue::Kind::Undefined)
        throwTypeError(host, "Cannot read properties of null or undefined");
    switch (t->kind()) {
    case WasmValue::Kind::Array: {
        if (key == u"length")
            return host->heap->number(double(t->elements().size()));
        bool ok = false;
        // The parsed number is written back as text and compared with the key, so only the
        // canonical spelling counts as an index: "7" reads element 7, while "07" parses to 7,
        // prints as "7", differs from the key and is looked up as a named property.
        const qulonglong index = key.toULongLong(&ok);
        if (ok && QString::number(index) == key)
            return index < t->elements().size() ? t->elements()[index] : WasmHeap::undefined();
        return t->property(key);
    }
    case WasmValue::Kind::Bytes: {
        if (key == u"length")
            return host->heap->number(double(t->bytes().size()));
        bool ok = false;
        const qulonglong index = key.toULongLong(&ok);
        // An index past the end drops through to undefined. The cast to quint8 keeps bytes from
        // 128 up positive where char is signed: 0xFF reads as 255, not -1.
        if (ok && QString::number(index) == key && index < qulonglong(t->bytes().size()))
            return host->heap->number(quint8(t->bytes()[qsizetype(index)]));
        return WasmHeap::undefined();
    }
    case WasmValue::Kind::String:
        if (key == u"length")
            return host->heap->number(double(t->string().size()));
        return WasmHeap::undefined();
    case WasmValue::Kind::Error:
        if (key == u"message")
            return host->heap->string(t->string());
        if (key == u"name")
            return host->heap->string(t->errorName());
        return t->property(key);
    case WasmValue::Kind::Object:
    case WasmValue::Kind::Function:
        return t->property(key);
    default:
        return WasmHeap::undefined();
    }
}

void set(WasmImportHost* host, Ref target, const QString& key, Ref v)
{
    WasmValue* t = value(target);
    if (!t || t->kind() == WasmValue::Kind::Undefined)
        throwTypeError(host, "Cannot set properties of null or undefined");
    switch (t->kind()) {
    case WasmValue::Kind::Array: {
        bool ok = false;
        const qulonglong index = key.toULongLong(&ok);
        // JavaScript's largest array index is 2^32 - 2, so the key "4294967295" fails this test
        // and is stored as a named property. The comparison with the rewritten number turns away
        // spellings such as "01", as in get().
        if (ok && QString::number(index) == key && index < 0xffffffffULL)
            t->setElement(std::size_t(index), value(v));
        else if (key == u"length")
            throwTypeError(host, "This host does not set an array's length");
        else
            t->setProperty(key, value(v));
        return;
    }
    case WasmValue::Kind::Object:
    case WasmValue::Kind::Error:
    case WasmValue::Kind::Function:
        t->setProperty(key, value(v));
        return;
    default:
        return; // a property set on a primitive goes nowhere
    }
}

// Serves the three length imports. Null and undefined throw before the kind is looked at, and
// strings count UTF-16 units, as QString stores them.
std::size_t length(WasmImportHost* host, Ref r)
{
    WasmValue* v = value(r);
    if (!v || v->kind() == WasmValue::Kind::Undefined)
        throwTypeError(host, "Cannot read properties of null or undefined");
    switch (v->kind()) {
    case WasmValue::Kind::Array:
        return v->elements().size();
    case WasmValue::Kind::Bytes:
        return std::size_t(v->bytes().size());
    case WasmValue::Kind::String:
        return std::size_t(v->string().size());
    default:
        return 0; // undefined, which the glue's `>>> 0`-free answer passes on as NaN, read as 0
    }
}

// One walk serves the keys, values and entries imports, and the flag picks which side is pushed.
// For the string "ab" the answer is ["0", "1"] without the flag and ["a", "b"] with it. The result
// is a new array, so the caller may add to it.
WasmValue* keysOf(WasmImportHost* host, Ref r, bool values)
{
    WasmValue* v = value(r);
    if (!v || v->kind() == WasmValue::Kind::Undefined)
        throwTypeError(host, "Cannot convert undefined or null to object");
    WasmValue* result = host->heap->array();
    if (v->kind() == WasmValue::Kind::Array) {
        for (std::size_t i = 0; i < v->elements().size(); ++i)
            result->push(values ? v->elements()[i] : host->heap->string(QString::number(i)));
    } else if (v->kind() == WasmValue::Kind::Bytes) {
        for (qsizetype i = 0; i < v->bytes().size(); ++i)
            result->push(values ? host->heap->number(quint8(v->bytes()[i])) : host->heap->string(QString::number(i)));
    } else if (v->kind() == WasmValue::Kind::String) {
        for (qsizetype i = 0; i < v->string().size(); ++i)
            result->push(values ? host->heap->string(QString(v->string()[i])) : host->heap->string(QString::number(i)));
    } else {
        // Symbol keys share the property store with string keys and must be left out here, or an
        // id that defineProperty put under a symbol would turn up in the listings.
        for (const auto& [key, member] : v->properties())
            if (!WasmJs::isSymbolKey(key))
                result->push(values ? member : host->heap->string(key));
    }
    return result;
}

// String(value), written into the module's memory at `at` as the glue answers strings.
void answerString(WasmImportHost* host, u32 at, const QString* text)
{
    // With a null text this keeps its defaults, so the module reads pointer 0 and length 0 for an
    // absent string. Otherwise the text must be written first, because writePair needs the address
    // it was given.
    WasmMemory::Written written;
    if (text)
        written = WasmMemory::writeString(*host, *text);
    WasmMemory::writePair(*host, at, written.pointer, written.length);
}

// Digits come out lowest first, hence the prepend. For -255 in radix 16, m is 254 + 1 = 255, which
// gives the digit 15 twice, so "ff" is built and the sign put in front: "-ff".
QString bigIntRadix(__int128 v, unsigned radix)
{
    // Zero would skip the loop below and leave an empty string.
    if (v == 0)
        return QStringLiteral("0");
    const bool negative = v < 0;
    // The magnitude of the most negative 128-bit value does not fit the signed type. Adding 1
    // before the negation keeps it in range, and the 1 is given back in unsigned arithmetic.
    unsigned __int128 m = negative ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
    QString digits;
    while (m) {
        const int d = int(m % radix);
        digits.prepend(QChar(d < 10 ? u'0' + d : u'a' + d - 10));
        m /= radix;
    }
    return negative ? u'-' + digits : digits;
}

// value.toString(radix) for numbers and big integers; String(value) for everything else.
QString toStringRadix(WasmImportHost* host, Ref r, u32 radix)
{
    WasmValue* v = value(r);
    // The radix is checked before the kind, so a bad one throws whatever the value is. The limit
    // of 36 also keeps bigIntRadix within the digits 0 to 9 and a to z.
    if (radix < 2 || radix > 36)
        throwTypeError(host, "toString() radix must be between 2 and 36");
    if (v && v->kind() == WasmValue::Kind::BigInt)
        return bigIntRadix(v->bigInt(), radix);
    if (v && v->kind() == WasmValue::Kind::Number && radix != 10) {
        const double n = v->number();
        // isfinite comes first to turn away NaN and the infinities, and the bound of 2^100 keeps
        // the conversion well inside __int128, since one out of range would be undefined. In radix
        // 16, 255 gives "ff" while 0.5 goes on to the throw.
        if (std::isfinite(n) && std::trunc(n) == n && std::fabs(n) < 0x1p100)
            return bigIntRadix(__int128(n), radix);
        throwTypeError(host, "This host writes only whole numbers in other radixes");
    }
    // Numbers in radix 10 come here too, whole or not, as do strings and null.
    return WasmJs::toString(v);
}

// Used by the iterator imports done, next and value. Native functions held as Function values do
// run, through callFunction.
const char* kNoFunctions = "This host runs no JavaScript functions";

} // namespace

extern "C" {

// Builds the full C name the module links against. The prefix spells the import object's name,
// ./automerge_wasm_bg.js, with 0x2E for a dot, 0x2F for a slash and doubled underscores, so an
// import's name must match to the letter.
#define IMPORT(name) w2c_0x2E0x2Fautomerge__wasm__bg0x2Ejs_##name
using Env = WasmImportHost;
using u32 = ::u32;

// A tag is known by its address, which wasmCall compares to tell a wrapped exception from a plain
// one. The zeros mean nothing, but the two must stay separate objects.
static const int jstag = 0, wrappedJstag = 0;
const wasm_rt_tag_t IMPORT(0x5F_wbindgen_jstag) = &jstag;
const wasm_rt_tag_t IMPORT(0x5F_wbindgen_wrapped_jstag) = &wrappedJstag;

Ref IMPORT(0x5F_wbg_BigInt_54837260f97b6890)(Env* h, Ref a)
{
    // A value that is a big integer already comes back as the same reference, with nothing new
    // made on the heap.
    WasmValue* v = value(a);
    if (v && v->kind() == WasmValue::Kind::BigInt)
        return a;
    // Only whole, finite numbers below 2^126 in size convert, which keeps the cast inside
    // __int128. The number 3 becomes 3n, while 3.5 and NaN reach the throw at the end.
    if (v && v->kind() == WasmValue::Kind::Number && std::isfinite(v->number())
        && std::trunc(v->number()) == v->number() && std::fabs(v->number()) < 0x1p126)
        return ref(h->heap->bigInt(__int128(v->number())));
    if (v && v->kind() == WasmValue::Kind::Boolean)
        return ref(h->heap->bigInt(v->boolean() ? 1 : 0));
    throwTypeError(h, "Cannot convert the value to a BigInt");
}

Ref IMPORT(0x5F_wbg_Error_408e67f47ca7b58b)(Env* h, u32 p, u32 n)
{
    return ref(h->heap->error(QStringLiteral("Error"), WasmMemory::string(*h, p, n)));
}

void IMPORT(0x5F_wbg_String_8564e559799eccda)(Env* h, u32 at, Ref a)
{
    const QString text = WasmJs::toString(value(a));
    answerString(h, at, &text);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_boolean_get_c9c83ebd41b34df3)(Env*, Ref a)
{
    // 0xFFFFFF is neither 0 nor 1, so a single 32-bit answer can tell true, false and "not a
    // boolean" apart.
    return isKind(a, WasmValue::Kind::Boolean) ? (value(a)->boolean() ? 1 : 0) : 0xFFFFFF;
}

void IMPORT(0x5F_wbg_0x5F_wbindgen_debug_string_a57024b9c6e4a48b)(Env* h, u32 at, Ref a)
{
    // The glue's debugString: primitives as themselves, strings quoted, arrays element by element,
    // errors with their name and message, other objects by their class.
    std::function<QString(const WasmValue*)> debug = [&](const WasmValue* v) -> QString {
        // Null has no kind to switch on, so it must be answered before the switch.
        if (!v)
            return QStringLiteral("null");
        switch (v->kind()) {
        case WasmValue::Kind::String:
            return u'"' + v->string() + u'"';
        case WasmValue::Kind::BigInt:
            return WasmJs::toString(v) + u'n';
        case WasmValue::Kind::Symbol:
            return v->string().isEmpty() ? QStringLiteral("Symbol") : u"Symbol(" + v->string() + u')';
        case WasmValue::Kind::Array: {
            QStringList parts;
            // Elements go back through the same function, which is why it is a std::function that
            // captures itself by reference. An array of the string a, null and the big integer 2
            // is written as ["a", null, 2n].
            for (const WasmValue* e : v->elements())
                parts.append(debug(e));
            return u'[' + parts.join(QStringLiteral(", ")) + u']';
        }
        case WasmValue::Kind::Object: {
            // stringify may answer no text, and then the class name stands alone.
            const std::optional<QString> json = WasmJs::stringify(v);
            return json ? u"Object(" + *json + u')' : QStringLiteral("Object");
        }
        case WasmValue::Kind::Bytes:
            return QStringLiteral("Uint8Array");
        case WasmValue::Kind::Date:
            return QStringLiteral("Date");
        case WasmValue::Kind::Error:
            return v->errorName() + u": " + v->string() + u'\n';
        default:
            return WasmJs::toString(v);
        }
    };
    const QString text = debug(value(a));
    answerString(h, at, &text);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_gt_868f0f71232d2823)(Env* h, Ref a, Ref b)
{
    // a > b is asked as b < a, so one comparison serves both this import and lt. An empty answer
    // means the pair cannot be ordered here and becomes a TypeError.
    const std::optional<bool> less = WasmJs::lessThan(value(b), value(a));
    if (!less)
        throwTypeError(h, "This host compares only numbers, big integers and strings");
    return *less;
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_bigint_8ffbbef442139384)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::BigInt);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_function_5e4570eb24ffa122)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Function);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_null_7d13f41e1a2d5140)(Env*, Ref a)
{
    // Only the null pointer counts. Undefined is a value of its own and answers 0.
    return value(a) == nullptr;
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_object_a2790eb24c211ea0)(Env*, Ref a)
{
    // Functions are left out because JavaScript's typeof calls them "function". Null answers 0
    // too, although its typeof is "object", and is tested first so that isObject() is not called
    // on it.
    return value(a) && value(a)->isObject() && value(a)->kind() != WasmValue::Kind::Function;
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_string_e6f02f0ea5f20a32)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::String);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_is_undefined_6cff064c44e0d823)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Undefined);
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_jsval_loose_eq_acf2776254a8d832)(Env*, Ref a, Ref b)
{
    return WasmJs::looseEquals(value(a), value(b));
}

u32 IMPORT(0x5F_wbg_0x5F_wbindgen_lt_94fbb50645571f95)(Env* h, Ref a, Ref b)
{
    const std::optional<bool> less = WasmJs::lessThan(value(a), value(b));
    if (!less)
        throwTypeError(h, "This host compares only numbers, big integers and strings");
    return *less;
}

Ref IMPORT(0x5F_wbg_0x5F_wbindgen_neg_8a39375bffed95b1)(Env* h, Ref a)
{
    WasmValue* v = value(a);
    // The kind is kept: 5n becomes -5n and 5 becomes -5. Nothing is converted beforehand, so a
    // string or a boolean throws.
    if (v && v->kind() == WasmValue::Kind::BigInt)
        return ref(h->heap->bigInt(-v->bigInt()));
    if (v && v->kind() == WasmValue::Kind::Number)
        return ref(h->heap->number(-v->number()));
    throwTypeError(h, "This host negates only numbers and big integers");
}

void IMPORT(0x5F_wbg_0x5F_wbindgen_number_get_136b9679cab35cfb)(Env* h, u32 at, Ref a)
{
    // The answer is an optional f64 in 16 bytes: a 32-bit flag at the start and the number 8 bytes
    // on, where its alignment puts it. The bytes between are left alone. For a value that is not a
    // number, both flag and number are 0.
    const bool has = isKind(a, WasmValue::Kind::Number);
    const double n = has ? value(a)->number() : 0;
    const s32 flag = has ? 1 : 0;
    std::memcpy(h->instance->w2c_memory.data + at + 8, &n, 8);
    std::memcpy(h->instance->w2c_memory.data + at, &flag, 4);
}

Ref IMPORT(0x5F_wbg_0x5F_wbindgen_panic_error_f153dd2564290663)(Env* h, Ref a)
{
    return ref(h->heap->error(QStringLiteral("PanicError"), WasmJs::toString(value(a))));
}

void IMPORT(0x5F_wbg_0x5F_wbindgen_rethrow_fbd2dcd7d2b9ac5f)(Env*, Ref a)
{
    // The same value is thrown on, not a new error. The wrapped tag shows up as
    // WasmCallEnd::wrapped if the exception leaves the module uncaught.
    wasmThrow(value(a), true);
}

void IMPORT(0x5F_wbg_0x5F_wbindgen_string_get_d154f1e671052120)(Env* h, u32 at, Ref a)
{
    // Nothing is converted: the number 5 sends a null text just as null does, and the module reads
    // pointer 0 and length 0.
    answerString(h, at, isKind(a, WasmValue::Kind::String) ? &value(a)->string() : nullptr);
}

void IMPORT(0x5F_wbg_0x5F_wbindgen_throw_bb96b2010945f0bc)(Env* h, u32 p, u32 n)
{
    // The inner block ends the temporaries before the throw, as in throwTypeError, but this error
    // goes out under the wrapped tag.
    WasmValue* error;
    {
        error = h->heap->error(QStringLiteral("Error"), WasmMemory::string(*h, p, n));
    }
    wasmThrow(error, true);
}

// A native function called by the module: what it answers.
static Ref callFunction(Env* h, Ref function, Ref self, const std::vector<WasmValue*>& arguments)
{
    if (!isKind(function, WasmValue::Kind::Function))
        throwTypeError(h, "The value is not a function");
    // The kind is checked above because callable() is meaningful only for a function. A null
    // pointer answered by the native function reaches the module as JavaScript's null.
    WasmValue* answer = value(function)->callable()(value(self), arguments);
    return ref(answer);
}

Ref IMPORT(0x5F_wbg_apply_6cd9daeacef161ce)(Env* h, Ref function, Ref self, Ref list)
{
    WasmValue* l = value(list);
    if (!l || l->kind() != WasmValue::Kind::Array)
        throwTypeError(h, "CreateListFromArrayLike called on non-object");
    return callFunction(h, function, self, l->elements());
}

Ref IMPORT(0x5F_wbg_assign_c045318ddcb8e589)(Env* h, Ref target, Ref source)
{
    // A null or undefined source is passed over without an error, as Object.assign does. Members
    // are stored through set(), so an array target gets its index keys as elements.
    WasmValue* s = value(source);
    if (s && (s->kind() == WasmValue::Kind::Object || s->kind() == WasmValue::Kind::Error))
        for (const auto& [key, member] : s->properties())
            set(h, target, key, member);
    return target;
}

Ref IMPORT(0x5F_wbg_call_1c5886ab9c57d1c7)(Env* h, Ref function, Ref self)
{
    return callFunction(h, function, self, {});
}

Ref IMPORT(0x5F_wbg_call_35dba3c747ad7521)(Env* h, Ref function, Ref self, Ref argument)
{
    // A null argument is still an argument: the list then holds one null pointer and is not empty.
    return callFunction(h, function, self, {value(argument)});
}

Ref IMPORT(0x5F_wbg_concat_04d1925f263794a3)(Env* h, Ref a, Ref b)
{
    WasmValue* left = value(a);
    if (!left || left->kind() != WasmValue::Kind::Array)
        throwTypeError(h, "This host concatenates only arrays");
    WasmValue* result = h->heap->array();
    // Elements go into a new array, so the left one stays as it was. An array on the right is
    // spread by one level: [1] with [2, [3]] gives [1, 2, [3]]. Any other value is added whole, so
    // [1] with 2 gives [1, 2].
    for (WasmValue* e : left->elements())
        result->push(e);
    WasmValue* right = value(b);
    if (right && right->kind() == WasmValue::Kind::Array)
        for (WasmValue* e : right->elements())
            result->push(e);
    else
        result->push(right);
    return ref(result);
}

// Object.defineProperty with a data descriptor: the value is set under the key (enumerable or not, as
// this host keeps no property attributes: the module marks its objects' ids this way, under a symbol).
Ref IMPORT(0x5F_wbg_defineProperty_c42c661b4dea36ef)(Env* h, Ref target, Ref key, Ref descriptor)
{
    WasmValue* t = value(target);
    WasmValue* d = value(descriptor);
    if (!t || !t->isObject())
        throwTypeError(h, "Object.defineProperty called on non-object");
    if (!d || d->kind() != WasmValue::Kind::Object)
        throwTypeError(h, "Property description must be an object");
    // A missing property reads as WasmHeap::undefined(), and comparing pointers relies on that
    // being one shared value. A descriptor with a getter or setter is refused, because only a
    // plain value can be stored.
    if (d->property(QStringLiteral("get")) != WasmHeap::undefined()
        || d->property(QStringLiteral("set")) != WasmHeap::undefined())
        throwTypeError(h, "This host keeps no accessor properties");
    WasmValue* v = d->property(QStringLiteral("value"));
    const QString name = WasmJs::propertyKey(value(key));
    // A key such as "0" must go through set() to land among an array's elements. Under a symbol,
    // the value is stored beside them as a property.
    if (t->kind() == WasmValue::Kind::Array && !WasmJs::isSymbolKey(name))
        set(h, target, name, v);
    else
        t->setProperty(name, v);
    return target;
}

u32 IMPORT(0x5F_wbg_deleteProperty_83dd9487ca70fb9c)(Env* h, Ref target, Ref key)
{
    WasmValue* t = value(target);
    if (!t || !t->isObject())
        throwTypeError(h, "Reflect.deleteProperty called on non-object");
    if (t->kind() == WasmValue::Kind::Object || t->kind() == WasmValue::Kind::Error)
        return t->deleteProperty(WasmJs::propertyKey(value(key)));
    return 0;
}

u32 IMPORT(0x5F_wbg_done_669171204c3dcae2)(Env* h, Ref)
{
    throwTypeError(h, kNoFunctions);
}

Ref IMPORT(0x5F_wbg_entries_7774d489e1da5f4f)(Env* h, Ref a)
{
    // The two lists pair up by position, because keysOf walks the same value in the same order
    // both times and nothing changes it in between. An object {a: 1} gives [["a", 1]].
    WasmValue* keys = keysOf(h, a, false);
    WasmValue* values = keysOf(h, a, true);
    WasmValue* result = h->heap->array();
    for (std::size_t i = 0; i < keys->elements().size(); ++i) {
        WasmValue* pair = h->heap->array();
        pair->push(keys->elements()[i]);
        pair->push(values->elements()[i]);
        result->push(pair);
    }
    return ref(result);
}

void IMPORT(0x5F_wbg_error_dd408a7b3cb542dd)(Env*, Ref a)
{
    qWarning("The Automerge library wrote: %s", qPrintable(WasmJs::toString(value(a))));
}

Ref IMPORT(0x5F_wbg_for_6cd11b27e33e4d0b)(Env* h, u32 p, u32 n)
{
    return ref(h->heap->symbol(WasmMemory::string(*h, p, n)));
}

Ref IMPORT(0x5F_wbg_freeze_d9b124941005e4ee)(Env*, Ref a)
{
    return a; // nothing here changes an object the module hands out
}

Ref IMPORT(0x5F_wbg_from_74f3d90e0ff11240)(Env* h, Ref a)
{
    WasmValue* v = value(a);
    // keysOf would refuse these as well. Testing first gives the message that fits Array.from.
    if (!v || v->kind() == WasmValue::Kind::Undefined)
        throwTypeError(h, "Array.from of null or undefined");
    return ref(keysOf(h, a, true));
}

void IMPORT(0x5F_wbg_getRandomValues_436a51d0629d84e1)(Env* h, u32 p, u32 n)
{
    // The address is taken once for the whole loop, which holds because nothing in the loop calls
    // into the module and could make its memory grow and move.
    u8* at = h->instance->w2c_memory.data + p;
    std::size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from done until all n are written. Any other failure throws, so the module does
        // not go on with a partly filled buffer. With n = 0 the loop does not run.
        const ssize_t got = getrandom(at + done, n - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throwTypeError(h, "No random bytes");
        done += std::size_t(got);
    }
}

f64 IMPORT(0x5F_wbg_getTime_63fb0332e6c4ec17)(Env* h, Ref a)
{
    if (!isKind(a, WasmValue::Kind::Date))
        throwTypeError(h, "this is not a Date object.");
    // A date keeps its milliseconds as its number, which is NaN for an invalid date.
    return value(a)->number();
}

Ref IMPORT(0x5F_wbg_get_971a0c45d172643f)(Env* h, Ref target, Ref key)
{
    return ref(get(h, target, WasmJs::propertyKey(value(key))));
}

Ref IMPORT(0x5F_wbg_get_c0c8f8d7da0c03dd)(Env* h, Ref target, u32 index)
{
    // The index travels as text and get() parses it back, so 3 becomes "3" and then 3 again. Past
    // the end of an array the answer is undefined.
    return ref(get(h, target, QString::number(index)));
}

Ref IMPORT(0x5F_wbg_get_d173c0308df22d37)(Env* h, Ref target, Ref key)
{
    return ref(get(h, target, WasmJs::propertyKey(value(key))));
}

Ref IMPORT(0x5F_wbg_get_unchecked_e20b893aeafc3fca)(Env* h, Ref target, u32 index)
{
    // Bounds are checked here too, since this takes the same path through get().
    return ref(get(h, target, QString::number(index)));
}

u32 IMPORT(0x5F_wbg_instanceof_ArrayBuffer_993d02d2d254cad1)(Env*, Ref)
{
    // No value answers as an ArrayBuffer. Bytes are recognised by the Uint8Array test instead.
    return 0;
}

u32 IMPORT(0x5F_wbg_instanceof_Date_2eec0d9b810f663e)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Date);
}

u32 IMPORT(0x5F_wbg_instanceof_Object_80ad464782e2bd73)(Env*, Ref a)
{
    // Functions are not left out here, as they are in the is_object import.
    return value(a) && value(a)->isObject();
}

u32 IMPORT(0x5F_wbg_instanceof_Uint8Array_f935dbb0aa7cdeed)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Bytes);
}

u32 IMPORT(0x5F_wbg_isArray_291e8fbbc73f8b2e)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Array);
}

u32 IMPORT(0x5F_wbg_isArray_6339f732981044bf)(Env*, Ref a)
{
    return isKind(a, WasmValue::Kind::Array);
}

Ref IMPORT(0x5F_wbg_iterator_5cebbb86e33c6dd6)(Env* h)
{
    return ref(h->heap->symbol(QStringLiteral("Symbol.iterator")));
}

Ref IMPORT(0x5F_wbg_keys_ec7f8c0c2370d91d)(Env* h, Ref a)
{
    return ref(keysOf(h, a, false));
}

u32 IMPORT(0x5F_wbg_length_36bd29c6848c2144)(Env* h, Ref a)
{
    return u32(length(h, a));
}

u32 IMPORT(0x5F_wbg_length_7afd83ae4ddf324f)(Env* h, Ref a)
{
    return u32(length(h, a));
}

u32 IMPORT(0x5F_wbg_length_ecfa2c63d3d0d82c)(Env* h, Ref a)
{
    return u32(length(h, a));
}

void IMPORT(0x5F_wbg_log_d4cf733eb3697879)(Env*, Ref a, Ref b)
{
    qDebug("The Automerge library logged: %s %s", qPrintable(WasmJs::toString(value(a))),
           qPrintable(WasmJs::toString(value(b))));
}

void IMPORT(0x5F_wbg_log_e6372b4fbfc9f81e)(Env*, Ref a)
{
    qDebug("The Automerge library logged: %s", qPrintable(WasmJs::toString(value(a))));
}

Ref IMPORT(0x5F_wbg_new_116be93542d39019)(Env* h)
{
    return ref(h->heap->array());
}

Ref IMPORT(0x5F_wbg_new_19e1be967b5131c8)(Env* h, u32 p, u32 n)
{
    return ref(h->heap->error(QStringLiteral("RangeError"), WasmMemory::string(*h, p, n)));
}

Ref IMPORT(0x5F_wbg_new_358857d90afd5a2d)(Env* h, u32 p, u32 n)
{
    return ref(h->heap->error(QStringLiteral("Error"), WasmMemory::string(*h, p, n)));
}

Ref IMPORT(0x5F_wbg_new_77cc4f4f472aeb81)(Env* h, Ref a)
{
    // new Uint8Array(x): a copy of a Uint8Array or of an array's numbers, or zeros of a length.
    WasmValue* v = value(a);
    if (v && v->kind() == WasmValue::Kind::Bytes)
        return ref(h->heap->bytes(v->bytes()));
    // The number 4 gives four zero bytes and 4.7 is cut to the same four. NaN fails the
    // comparisons, so it does not reach the cast.
    if (v && v->kind() == WasmValue::Kind::Number && v->number() >= 0 && v->number() < 0x1p31)
        return ref(h->heap->bytes(QByteArray(qsizetype(v->number()), '\0')));
    if (v && v->kind() == WasmValue::Kind::Array) {
        QByteArray data;
        // Numbers wrap to their low eight bits, as a Uint8Array stores them: 300 becomes 44 and -1
        // becomes 255.
        for (WasmValue* e : v->elements())
            data.append(char(e && e->kind() == WasmValue::Kind::Number ? quint8(qint64(e->number())) : 0));
        return ref(h->heap->bytes(data));
    }
    return ref(h->heap->bytes({}));
}

Ref IMPORT(0x5F_wbg_new_ebe3e0f6837f0879)(Env* h)
{
    return ref(h->heap->object());
}

Ref IMPORT(0x5F_wbg_new_f9d6489212f3b2b3)(Env* h, Ref a)
{
    WasmValue* v = value(a);
    double ms = std::numeric_limits<double>::quiet_NaN();
    if (v && v->kind() == WasmValue::Kind::Number)
        ms = v->number();
    else if (v && v->kind() == WasmValue::Kind::Date)
        ms = v->number();
    // A date holds whole milliseconds within 8.64e15 of 1970, else NaN.
    if (std::isfinite(ms) && std::fabs(ms) <= 8.64e15)
        ms = std::trunc(ms) + 0.0;
    else
        ms = std::numeric_limits<double>::quiet_NaN();
    // Adding 0.0 above turns negative zero into plain zero: -0.5 is truncated to -0 and stored as
    // 0.
    return ref(h->heap->date(ms));
}

Ref IMPORT(0x5F_wbg_new_from_slice_3eea173078478cfe)(Env* h, u32 p, u32 n)
{
    // The bytes are copied out, so the new value keeps its contents when the module reuses that
    // memory.
    return ref(h->heap->bytes(WasmMemory::bytes(*h, p, n)));
}

Ref IMPORT(0x5F_wbg_next_42cf16ee0dafc9e2)(Env* h, Ref)
{
    throwTypeError(h, kNoFunctions);
}

Ref IMPORT(0x5F_wbg_next_8f26b64fa5e9f64b)(Env* h, Ref)
{
    throwTypeError(h, kNoFunctions);
}

Ref IMPORT(0x5F_wbg_of_598c0ff0cd48a890)(Env* h, Ref a, Ref b)
{
    WasmValue* result = h->heap->array();
    result->push(value(a));
    result->push(value(b));
    return ref(result);
}

Ref IMPORT(0x5F_wbg_ownKeys_49880e0197268893)(Env* h, Ref a)
{
    WasmValue* v = value(a);
    if (!v || !v->isObject())
        throwTypeError(h, "Reflect.ownKeys called on non-object");
    // keysOf lists an array's indexes but not its length, which JavaScript counts among the own
    // keys, so it is added below. For [7] the answer is ["0", "length"].
    WasmValue* result = keysOf(h, a, false);
    if (v->kind() == WasmValue::Kind::Array)
        result->push(h->heap->string(QStringLiteral("length")));
    return ref(result);
}

void IMPORT(0x5F_wbg_prototypesetcall_de8e0d9553586985)(Env* h, u32 p, u32 n, Ref a)
{
    // Uint8Array.prototype.set.call(memory[p, p + n), a): a's bytes copied in, which must fit.
    WasmValue* v = value(a);
    if (!v || v->kind() != WasmValue::Kind::Bytes)
        throwTypeError(h, "This host copies only Uint8Arrays into memory");
    // The sizes are compared before anything is written, so a copy that does not fit leaves memory
    // unchanged. A shorter source fills only the front of the range.
    if (qsizetype(n) < v->bytes().size())
        throwTypeError(h, "offset is out of bounds");
    std::memcpy(h->instance->w2c_memory.data + p, v->bytes().constData(), std::size_t(v->bytes().size()));
}

u32 IMPORT(0x5F_wbg_push_adb0107829f02d75)(Env* h, Ref a, Ref b)
{
    WasmValue* v = value(a);
    if (!v || v->kind() != WasmValue::Kind::Array)
        throwTypeError(h, "push of a non-array");
    v->push(value(b));
    // JavaScript's push answers the new length, so the size is read after the element is added.
    return u32(v->elements().size());
}

void IMPORT(0x5F_wbg_set_6be42768c690e380)(Env* h, Ref target, Ref key, Ref v)
{
    set(h, target, WasmJs::propertyKey(value(key)), v);
}

u32 IMPORT(0x5F_wbg_set_8155bb79a948541b)(Env* h, Ref target, Ref key, Ref v)
{
    WasmValue* t = value(target);
    // Reflect.set refuses anything that is not an object, whereas the plain set imports let a
    // primitive pass without effect.
    if (!t || !t->isObject())
        throwTypeError(h, "Reflect.set called on non-object");
    set(h, target, WasmJs::propertyKey(value(key)), v);
    // Reached whenever set() returns. Its failures are thrown, not answered as 0.
    return 1;
}

void IMPORT(0x5F_wbg_set_a80955eb93b145c6)(Env* h, Ref target, u32 index, Ref v)
{
    set(h, target, QString::number(index), v);
}

Ref IMPORT(0x5F_wbg_slice_cc0f63edb5397a2d)(Env* h, Ref a, u32 from, u32 to)
{
    WasmValue* v = value(a);
    if (v && v->kind() == WasmValue::Kind::Bytes) {
        const qsizetype size = v->bytes().size();
        // Both ends are clamped, so the range cannot be negative or run past the data. With size
        // 5, from 2 to 9 becomes 2 to 5, three bytes, and from 3 to 1 becomes 3 to 3, which is
        // empty. Arrays and strings below follow the same rule.
        const qsizetype start = std::min<qsizetype>(from, size),
                        end = std::min<qsizetype>(std::max<qsizetype>(to, start), size);
        return ref(h->heap->bytes(v->bytes().mid(start, end - start)));
    }
    if (v && v->kind() == WasmValue::Kind::Array) {
        const std::size_t size = v->elements().size();
        const std::size_t start = std::min<std::size_t>(from, size),
                          end = std::min<std::size_t>(std::max<std::size_t>(to, start), size);
        WasmValue* result = h->heap->array();
        // The copy is shallow: both arrays refer to the same element values.
        for (std::size_t i = start; i < end; ++i)
            result->push(v->elements()[i]);
        return ref(result);
    }
    if (v && v->kind() == WasmValue::Kind::String) {
        const qsizetype size = v->string().size();
        const qsizetype start = std::min<qsizetype>(from, size),
                        end = std::min<qsizetype>(std::max<qsizetype>(to, start), size);
        return ref(h->heap->string(v->string().mid(start, end - start)));
    }
    throwTypeError(h, "slice of a value that has none");
}

void IMPORT(0x5F_wbg_stringify_89c7a3465aaa2993)(Env* h, u32 at, Ref a)
{
    WasmValue* v = value(a);
    // A big integer at the top level is refused here, before stringify sees it.
    if (v && v->kind() == WasmValue::Kind::BigInt)
        throwTypeError(h, "Do not know how to serialize a BigInt");
    // A value without a JSON form gives no text, and the module then reads pointer 0 and length 0.
    const std::optional<QString> json = WasmJs::stringify(v);
    answerString(h, at, json ? &*json : nullptr);
}

Ref IMPORT(0x5F_wbg_toString_76752bc853683831)(Env* h, Ref a, u32 radix)
{
    return ref(h->heap->string(toStringRadix(h, a, radix)));
}

Ref IMPORT(0x5F_wbg_toString_b8786143710918ff)(Env* h, Ref a)
{
    // Null and undefined have no toString method in JavaScript, so they throw here, while the
    // String import passes them on to be written as text.
    if (isNullish(a))
        throwTypeError(h, "Cannot read properties of null or undefined");
    return ref(h->heap->string(WasmJs::toString(value(a))));
}

void IMPORT(0x5F_wbg_toString_effe882d0e9af91c)(Env* h, u32 at, Ref a, u32 radix)
{
    // The text is the one the radix import above gives, but it is answered as bytes in the
    // module's memory, not as a string value.
    const QString text = toStringRadix(h, a, radix);
    answerString(h, at, &text);
}

u32 IMPORT(0x5F_wbg_unshift_287d5a5171649b5a)(Env* h, Ref a, Ref b)
{
    WasmValue* v = value(a);
    if (!v || v->kind() != WasmValue::Kind::Array)
        throwTypeError(h, "unshift of a non-array");
    // The new value goes in front and the others move up by one: putting 1 before [2, 3] gives [1,
    // 2, 3], and the answer is the new length, 3.
    v->unshift(value(b));
    return u32(v->elements().size());
}

Ref IMPORT(0x5F_wbg_value_1e2369fab29b420e)(Env* h, Ref)
{
    throwTypeError(h, kNoFunctions);
}

Ref IMPORT(0x5F_wbg_values_bbaf1bcbcd5d1deb)(Env* h, Ref a)
{
    return ref(keysOf(h, a, true));
}

Ref IMPORT(0x5F_wbindgen_cast_0000000000000001)(Env* h, f64 n)
{
    return ref(h->heap->number(n));
}

Ref IMPORT(0x5F_wbindgen_cast_0000000000000002)(Env* h, u64 n)
{
    // The 64 bits are read as signed before widening, so all bits set gives -1n.
    return ref(h->heap->bigInt(__int128(s64(n))));
}

Ref IMPORT(0x5F_wbindgen_cast_0000000000000003)(Env* h, u32 p, u32 n)
{
    return ref(h->heap->string(WasmMemory::string(*h, p, n)));
}

Ref IMPORT(0x5F_wbindgen_cast_0000000000000004)(Env* h, u64 n)
{
    // Here the bits stay unsigned: all bits set gives 18446744073709551615n.
    return ref(h->heap->bigInt(__int128(n)));
}

void IMPORT(0x5F_wbindgen_init_externref_table)(Env* h)
{
    wasm_rt_externref_table_t* table = &h->instance->w2c_0x5F_wbindgen_externrefs;
    // Growing answers the old size, which is the index of the first new slot. A table of 1024
    // entries would get its four new ones at 1024 to 1027.
    const u32 offset = wasm_rt_grow_externref_table(table, 4, nullptr);
    // Slot 0 reads as undefined as well. The new slots hold undefined, null, true and false, an
    // order the glue fixes and which must not change, because the module refers to these constants
    // by index.
    table->data[0] = WasmHeap::undefined();
    table->data[offset] = WasmHeap::undefined();
    table->data[offset + 1] = nullptr;
    table->data[offset + 2] = WasmHeap::boolean(true);
    table->data[offset + 3] = WasmHeap::boolean(false);
}

} // extern "C"
