/*
 * Carries values between `JSONValue` and JavaScriptCore, and raw bytes both ways. `fromJSON`
 * builds containers from the outside in; `toJSON` walks a value recursively, accepts plain data
 * only and stops at the first thing that does not fit, naming its place through `Walk`. Both lean
 * on objects the constructor fetches from the context and keeps protected until the destructor.
 * `fromBytes` and `toBytes` copy, while `javaScriptBytesView` lends the engine's own memory. What
 * a script throws during a walk becomes a `JavaScriptError` in `errorFromException`.
 */
#include "platform/JavaScriptConversion.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Deep enough for any document, shallow enough that a cyclic value fails long before the stack does.
constexpr int maximumDepth = 512;

// The result is unprotected: the caller has to protect it to keep it. Exceptions are not reported,
// so it is meant for the fixed snippets below.
JSValueRef evaluate(JSGlobalContextRef context, const char* source)
{
    JSStringRef script = JSStringCreateWithUTF8CString(source);
    JSValueRef value = JSEvaluateScript(context, script, nullptr, nullptr, 1, nullptr);
    JSStringRelease(script);
    return value;
}

// Written for error texts: "name" gives .name, while "first name", "2nd" and the empty key go in
// brackets and quotes.
QString memberSegment(const QString& key)
{
    bool identifier = !key.isEmpty() && !key.front().isDigit();
    for (QChar c : key)
        identifier = identifier && (c.isLetterOrNumber() || c == u'_' || c == u'$');
    return identifier ? QStringLiteral(".") + key : QStringLiteral("[\"%1\"]").arg(key);
}

} // namespace

// The engine copies the characters, so `text` may go afterwards; the destructor gives back the
// reference made here.
JavaScriptString::JavaScriptString(const QString& text)
    : m_string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()), size_t(text.size())))
{}

JavaScriptString::~JavaScriptString()
{
    if (m_string)
        JSStringRelease(m_string);
}

QString JavaScriptString::toQString(JSStringRef string)
{
    if (!string)
        return {};
    // Copies by length, since the engine's characters carry no closing NUL. The reference stays
    // with the caller.
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string)),
                   qsizetype(JSStringGetLength(string)));
}

// Where the walk is, from the top of the value: array indexes and member names (valid while their
// object is being walked). Spelled out only for an error.
struct JavaScriptConversion::Walk {
    // A null `name` marks an array index; otherwise `index` means nothing. The name is borrowed
    // from the property list that `toJSON` is going through.
    struct Step {
        unsigned index = 0;
        JSStringRef name = nullptr;
    };
    QVarLengthArray<Step, 32> path;

    // The steps name, index, name for users, 3 and mail give "The value.users[3].mail is a
    // function, not JSON data."
    JavaScriptError error(const QString& what) const
    {
        QString where = QStringLiteral("value");
        for (const Step& step : path)
            where += step.name ? memberSegment(JavaScriptString::toQString(step.name))
                               : QStringLiteral("[%1]").arg(step.index);
        // Both texts go into one `arg` call, so a "%2" within a member name is not taken for a
        // placeholder.
        return {JavaScriptError::Kind::Conversion, QStringLiteral("The %1 %2.").arg(where, what)};
    }
};

// `Error` and `Object.prototype` are fetched once, so a script that later assigns another value to
// the global `Error` does not change what exceptions are compared with.
JavaScriptConversion::JavaScriptConversion(JSGlobalContextRef context)
    : m_context(context)
    , m_objectPrototype(evaluate(context, "Object.prototype"))
    , m_errorConstructor(JSValueToObject(context, evaluate(context, "Error"), nullptr))
    , m_defineDataProperty(
          JSValueToObject(context,
                          evaluate(context,
                                   "(function (o, k, v) { Object.defineProperty(o, k, "
                                   "{ value: v, writable: true, enumerable: true, configurable: true }); })"),
                          nullptr))
{
    // The collector does not look into C++ objects on the heap, so the members stay alive through
    // these protections, each paired with one in the destructor.
    JSValueProtect(m_context, m_objectPrototype);
    JSValueProtect(m_context, m_errorConstructor);
    JSValueProtect(m_context, m_defineDataProperty);
}

JavaScriptConversion::~JavaScriptConversion()
{
    // Goes through the context, which therefore has to be alive still.
    JSValueUnprotect(m_context, m_defineDataProperty);
    JSValueUnprotect(m_context, m_errorConstructor);
    JSValueUnprotect(m_context, m_objectPrototype);
}

JSValueRef JavaScriptConversion::fromJSON(const JSONValue& value) const
{
    // Each container is made first and each member stored into it at once, so that every value made so
    // far is reachable from a local the collector scans.
    if (const auto* array = value.as<JSONArray>()) {
        JSObjectRef result = JSObjectMakeArray(m_context, 0, nullptr, nullptr);
        for (qsizetype i = 0; i < array->size(); ++i)
            JSObjectSetPropertyAtIndex(m_context, result, unsigned(i), fromJSON(array->at(i)), nullptr);
        return result;
    }
    if (const auto* object = value.as<JSONObject>()) {
        // Without a class the object gets the context's `Object.prototype`, which is what `toJSON`
        // asks of plain data on the way back.
        JSObjectRef result = JSObjectMake(m_context, nullptr, nullptr);
        for (auto it = object->cbegin(); it != object->cend(); ++it) {
            const JavaScriptString key(it.key());
            JSValueRef member = fromJSON(it.value());
            if (it.key() == u"__proto__") {
                // A plain store would run Object.prototype's __proto__ setter and change the prototype.
                const JSValueRef arguments[] = {result, JSValueMakeString(m_context, key.get()), member};
                // Defines an own, enumerable member, so `toJSON` finds it again like any other.
                JSObjectCallAsFunction(m_context, m_defineDataProperty, nullptr, 3, arguments, nullptr);
            } else {
                JSObjectSetProperty(m_context, result, key.get(), member, kJSPropertyAttributeNone, nullptr);
            }
        }
        return result;
    }
    // The temporary string lives to the end of the statement, by which time the new value holds
    // the text itself.
    if (const auto* text = value.as<QString>())
        return JSValueMakeString(m_context, JavaScriptString(*text).get());
    if (const auto* number = value.as<double>())
        return JSValueMakeNumber(m_context, *number);
    if (const auto* boolean = value.as<bool>())
        return JSValueMakeBoolean(m_context, *boolean);
    // Only the null case is left here; `undefined` is never produced.
    return JSValueMakeNull(m_context);
}

JSObjectRef makeJavaScriptBytes(JSContextRef context, const char* data, size_t size)
{
    // Handled apart because `malloc(0)` may return null, which the check below would take for a
    // lack of memory.
    if (size == 0)
        return JSObjectMakeTypedArray(context, kJSTypedArrayTypeUint8Array, 0, nullptr);
    // The array owns a copy, so the engine never pins or shares the caller's storage.
    void* copy = std::malloc(size);
    Q_CHECK_PTR(copy);
    std::memcpy(copy, data, size);
    // The engine calls the deallocator when it is done with the storage; `free` has to match the
    // `malloc` above.
    return JSObjectMakeTypedArrayWithBytesNoCopy(
        context, kJSTypedArrayTypeUint8Array, copy, size, [](void* storage, void*) { std::free(storage); }, nullptr,
        nullptr);
}

// Nothing is copied: the view holds only while the value is alive and its buffer stays in place,
// so use it before any more script runs. `nullopt` means not binary at all, an empty view means
// binary without bytes.
std::optional<QByteArrayView> javaScriptBytesView(JSContextRef context, JSValueRef value)
{
    const JSTypedArrayType type = JSValueGetTypedArrayType(context, value, nullptr);
    if (type == kJSTypedArrayTypeNone)
        return std::nullopt;
    JSObjectRef object = JSValueToObject(context, value, nullptr);
    // An ArrayBuffer is the storage itself, with its own accessors and no offset to add.
    if (type == kJSTypedArrayTypeArrayBuffer) {
        const auto* bytes = static_cast<const char*>(JSObjectGetArrayBufferBytesPtr(context, object, nullptr));
        return QByteArrayView(bytes, qsizetype(JSObjectGetArrayBufferByteLength(context, object, nullptr)));
    }
    // The engine gives the start of the whole buffer, not of the view.
    const auto* buffer = static_cast<const char*>(JSObjectGetTypedArrayBytesPtr(context, object, nullptr));
    const size_t length = JSObjectGetTypedArrayByteLength(context, object, nullptr);
    if (!buffer || length == 0)
        return QByteArrayView();
    // For `new Uint8Array(buffer, 4, 2)` this is the buffer's start plus 4, with length 2. Length
    // and offset are in bytes whatever the element type: a Uint16Array of 3 gives 6.
    return QByteArrayView(buffer + JSObjectGetTypedArrayByteOffset(context, object, nullptr), qsizetype(length));
}

JSValueRef JavaScriptConversion::fromBytes(const QByteArray& bytes) const
{
    return makeJavaScriptBytes(m_context, bytes.constData(), size_t(bytes.size()));
}

std::expected<JSONValue, JavaScriptError> JavaScriptConversion::toJSON(JSValueRef value) const
{
    Walk walk;
    return toJSON(value, walk);
}

// Each level adds its step to `walk` before going down and removes it after, so the path fits the
// value in hand at any moment.
std::expected<JSONValue, JavaScriptError> JavaScriptConversion::toJSON(JSValueRef value, Walk& walk) const
{
    switch (JSValueGetType(m_context, value)) {
    // Covers `undefined` at the top and in arrays; as an object member it is left out further
    // down.
    case kJSTypeUndefined:
    case kJSTypeNull:
        return JSONValue();
    case kJSTypeBoolean:
        return JSONValue(JSValueToBoolean(m_context, value));
    case kJSTypeNumber:
        // NaN and the infinities pass through as doubles, though JSON text has no form for them.
        return JSONValue(JSValueToNumber(m_context, value, nullptr));
    case kJSTypeString:
        return JSONValue(JavaScriptString(JSValueToStringCopy(m_context, value, nullptr)).toQString());
    case kJSTypeObject:
        break;
    default:
        return std::unexpected(walk.error(QStringLiteral("is a symbol or a big integer, not JSON data")));
    }

    // The path holds one step per container around this one. An object that contains itself keeps
    // adding steps and is refused at 512; strings, numbers and the like have returned above and
    // are not counted.
    if (walk.path.size() >= maximumDepth)
        return std::unexpected(walk.error(QStringLiteral("is nested too deeply (or refers to itself)")));
    JSValueRef exception = nullptr;
    JSObjectRef object = JSValueToObject(m_context, value, nullptr);
    // Functions and binary data are objects too. Testing them before the prototype gives each a
    // message of its own.
    if (JSObjectIsFunction(m_context, object))
        return std::unexpected(walk.error(QStringLiteral("is a function, not JSON data")));
    if (JSValueGetTypedArrayType(m_context, value, nullptr) != kJSTypedArrayTypeNone)
        return std::unexpected(walk.error(QStringLiteral("is binary data; read it as bytes")));

    if (JSValueIsArray(m_context, value)) {
        const double length = JSValueToNumber(m_context, property(object, "length"), nullptr);
        JSONArray array;
        array.reserve(qsizetype(std::min(length, 65536.0))); // a sparse array may claim a huge length
        for (unsigned i = 0; i < unsigned(length); ++i) {
            // A getter may run script here and throw. A hole reads as `undefined`, so [1,,3]
            // becomes 1, null, 3.
            JSValueRef member = JSObjectGetPropertyAtIndex(m_context, object, i, &exception);
            if (exception)
                return std::unexpected(errorFromException(exception));
            // The step can go before the result is checked, because a failure further down has
            // already spelled out its path.
            walk.path.append({i, nullptr});
            auto converted = toJSON(member, walk);
            walk.path.removeLast();
            if (!converted)
                return converted;
            array.append(std::move(*converted));
        }
        return JSONValue(std::move(array));
    }

    // Without this test a date or a map would pass as an object with few or no members. Objects
    // with a null prototype count as plain; one made in another context has a different
    // `Object.prototype` and is refused.
    JSValueRef prototype = JSObjectGetPrototype(m_context, object);
    if (!JSValueIsNull(m_context, prototype) && !JSValueIsStrictEqual(m_context, prototype, m_objectPrototype))
        return std::unexpected(
            walk.error(QStringLiteral("is an object that is not plain data (a date, a map, a class instance, ...)")));

    JSONObject result;
    // A failure is kept and ends the loop instead of returning at once, so that the name list is
    // released on every path.
    std::optional<JavaScriptError> failure;
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(m_context, object);
    const size_t count = JSPropertyNameArrayGetCount(names);
    for (size_t i = 0; i < count && !failure; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef member = JSObjectGetProperty(m_context, object, name, &exception);
        if (exception) {
            // The loop ends on this, so `exception` is null whenever a read starts.
            failure = errorFromException(exception);
        } else if (!JSValueIsUndefined(m_context, member)) {
            // `name` belongs to `names` and is valid until the release below, after the step has
            // been removed.
            walk.path.append({0, name});
            auto converted = toJSON(member, walk);
            walk.path.removeLast();
            if (converted)
                result.insert(JavaScriptString::toQString(name), std::move(*converted));
            else
                failure = std::move(converted.error());
        }
    }
    // The result and the failure hold their own copies of the names, so nothing refers to the list
    // any more.
    JSPropertyNameArrayRelease(names);
    if (failure)
        return std::unexpected(std::move(*failure));
    return JSONValue(std::move(result));
}

std::expected<QByteArray, JavaScriptError> JavaScriptConversion::toBytes(JSValueRef value) const
{
    const std::optional<QByteArrayView> bytes = javaScriptBytesView(m_context, value);
    if (!bytes)
        return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                               QStringLiteral("The value is not binary data (a Uint8Array).")});
    // Copied at once, so the result no longer depends on the engine's memory. Any typed array or
    // ArrayBuffer is taken, not just a Uint8Array.
    return bytes->toByteArray();
}

// A script can throw any value. For `throw "no"` the message is "no" and name, stack and source
// stay unset; an Error made in another context is no instance of this one's constructor and is
// treated the same way.
JavaScriptError JavaScriptConversion::errorFromException(JSValueRef exception) const
{
    JavaScriptError error;
    const bool isError = JSValueIsObject(m_context, exception)
        && JSValueIsInstanceOfConstructor(m_context, exception, m_errorConstructor, nullptr);
    if (!isError) {
        error.message = toQString(exception);
        return error;
    }
    // Reading the error's properties runs no script of note; anything they throw is ignored.
    JSObjectRef object = JSValueToObject(m_context, exception, nullptr);
    auto text = [&](const char* name) {
        JSValueRef member = property(object, name);
        // A property that is not a string gives an empty text instead of being converted, which
        // could run a script's own `toString`.
        return JSValueIsString(m_context, member) ? toQString(member) : QString();
    };
    error.name = text("name");
    error.message = text("message");
    error.stack = text("stack");
    error.sourceName = text("sourceURL");
    JSValueRef line = property(object, "line");
    // Without a numeric line, `error.line` keeps its initial value.
    if (JSValueIsNumber(m_context, line))
        error.line = int(JSValueToNumber(m_context, line, nullptr));
    return error;
}

QString JavaScriptConversion::toQString(JSValueRef value) const
{
    JSValueRef exception = nullptr;
    // Conversion may call the value's own `toString`, which can throw, and a symbol cannot be
    // converted at all. The result is then null, the exception is dropped and the text is empty.
    JSStringRef string = JSValueToStringCopy(m_context, value, &exception);
    if (!string)
        return {};
    return JavaScriptString(string).toQString();
}

JSValueRef JavaScriptConversion::property(JSObjectRef object, const char* name) const
{
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(m_context, object, key, &exception);
    JSStringRelease(key);
    // A missing property and a getter that throws both read as `undefined`, so callers test the
    // type of what they get.
    return exception ? JSValueMakeUndefined(m_context) : value;
}
