/*
 * Builds a private object of native callbacks, evaluates a script that yields an installing
 * function, and calls that function with the object. The script defines the public classes and
 * functions on the global object and throws the errors callers see, while the callbacks do the
 * work on UTF-16 text and raw bytes. On bad input the decoding, base64 and random callbacks answer
 * null, undefined or a status word, which the script turns into a TypeError or a DOMException.
 * Console calls skip the script layer and go from the callback straight to the log.
 */
#include "platform/JavaScriptWebGlobals.h"

#include "platform/JavaScriptConversion.h"
#include "platform/PlatformLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/rand.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <climits>

namespace {

// Browsers refuse larger requests for random values.
constexpr size_t maximumRandomBytes = 65536;

// The script half: the shapes and errors libraries expect, over the native helpers below. The helpers
// reach it only as the `native` parameter, so nothing of them is visible to other scripts.
constexpr const char* prelude = R"JS((function (native) {
  'use strict';
  const define = (name, value) => Object.defineProperty(globalThis, name,
    { value, writable: true, configurable: true, enumerable: false });

  const legacyCodes = { InvalidCharacterError: 5, TypeMismatchError: 17, QuotaExceededError: 22 };
  class DOMException extends Error {
    constructor(message = '', name = 'Error') {
      super(message);
      Object.defineProperty(this, 'name', { value: String(name), writable: true, configurable: true });
    }
    get code() { return legacyCodes[this.name] ?? 0; }
  }

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(input = '') { return native.utf8Encode(String(input)); }
    encodeInto(source, destination) {
      if (!(destination instanceof Uint8Array))
        throw new TypeError('TextEncoder.encodeInto needs a Uint8Array to write into');
      const [read, written] = native.utf8EncodeInto(String(source), destination);
      return { read, written };
    }
  }

  const utf8Labels = ['unicode-1-1-utf-8', 'unicode11utf8', 'unicode20utf8', 'utf-8', 'utf8', 'x-unicode20utf8'];
  class TextDecoder {
    #fatal;
    #ignoreBOM;
    constructor(label = 'utf-8', options = undefined) {
      if (!utf8Labels.includes(String(label).replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').toLowerCase()))
        throw new RangeError(`The encoding "${label}" is not supported`);
      this.#fatal = Boolean(options?.fatal);
      this.#ignoreBOM = Boolean(options?.ignoreBOM);
    }
    get encoding() { return 'utf-8'; }
    get fatal() { return this.#fatal; }
    get ignoreBOM() { return this.#ignoreBOM; }
    decode(input = undefined, options = undefined) {
      if (options?.stream)
        throw new TypeError('TextDecoder does not decode in streaming mode here');
      if (input === undefined)
        return '';
      if (input instanceof DataView)
        input = new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
      const text = native.utf8Decode(input, this.#fatal, this.#ignoreBOM);
      if (text === null)
        throw new TypeError('The encoded data was not valid UTF-8');
      if (text === undefined)
        throw new TypeError('TextDecoder.decode needs an ArrayBuffer or a view of one');
      return text;
    }
  }

  function btoa(data) {
    if (arguments.length === 0)
      throw new TypeError('btoa needs 1 argument');
    const encoded = native.base64Encode(String(data));
    if (encoded === null)
      throw new DOMException('The string to be encoded contains characters outside of the Latin1 range.',
                             'InvalidCharacterError');
    return encoded;
  }

  function atob(data) {
    if (arguments.length === 0)
      throw new TypeError('atob needs 1 argument');
    const decoded = native.base64Decode(String(data));
    if (decoded === null)
      throw new DOMException('The string to be decoded is not correctly encoded.', 'InvalidCharacterError');
    return decoded;
  }

  const crypto = {
    getRandomValues(array) {
      const status = native.randomFill(array);
      if (status === 'not a view')
        throw new TypeError('crypto.getRandomValues needs an integer typed array');
      if (status === 'not integers')
        throw new DOMException('The provided ArrayBufferView is not an integer array type.', 'TypeMismatchError');
      if (status === 'too large')
        throw new DOMException(`The ArrayBufferView's byte length (${array.byteLength}) exceeds the number of ` +
                               'bytes of entropy available via this API (65536).', 'QuotaExceededError');
      if (status !== '')
        throw new DOMException('No random values could be made.', 'OperationError');
      return array;
    },
  };

  define('DOMException', DOMException);
  define('TextEncoder', TextEncoder);
  define('TextDecoder', TextDecoder);
  define('btoa', btoa);
  define('atob', atob);
  define('crypto', crypto);
  define('console', native.console);
}))JS";

using Callback = JSObjectCallAsFunctionCallback;

// A missing argument is read as undefined and so becomes the text "undefined", as
// String(undefined) would give.
JavaScriptString argumentString(JSContextRef context, size_t count, const JSValueRef arguments[], size_t index)
{
    JSValueRef value = index < count ? arguments[index] : JSValueMakeUndefined(context);
    return JavaScriptString(JSValueToStringCopy(context, value, nullptr));
}

// JSChar and UChar are both 16-bit UTF-16 units, so the cast changes no data. The pointer belongs
// to `string` and promises no terminator, so use it together with length() and only while the
// string lives.
const UChar* characters(const JavaScriptString& string)
{
    return reinterpret_cast<const UChar*>(JSStringGetCharactersPtr(string.get()));
}

// Counts UTF-16 units, not characters: one emoji outside the basic plane has length 2. ICU takes
// its lengths as int32_t, hence the type.
int32_t length(const JavaScriptString& string)
{
    return int32_t(JSStringGetLength(string.get()));
}

// The explicit size keeps text whole when it holds U+0000, which decoded bytes may well produce.
JSValueRef makeString(JSContextRef context, const UChar* text, size_t size)
{
    const JavaScriptString string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text), size));
    return JSValueMakeString(context, string.get());
}

// Reports a failure through the engine's exception slot. The undefined it returns lets a callback
// end with `return throwError(...)`; the engine ignores that result once an exception is set.
JSValueRef throwError(JSContextRef context, const char* message, JSValueRef* exception)
{
    const JavaScriptString text(JSStringCreateWithUTF8CString(message));
    JSValueRef argument = JSValueMakeString(context, text.get());
    *exception = JSObjectMakeError(context, 1, &argument, nullptr);
    return JSValueMakeUndefined(context);
}

// utf8Encode(string) -> Uint8Array; a lone surrogate becomes U+FFFD.
JSValueRef utf8Encode(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                      JSValueRef* exception)
{
    const JavaScriptString text = argumentString(context, count, arguments, 0);
    // One UTF-16 unit needs at most 3 bytes (a surrogate pair takes 4 for its two units), so three
    // times the length is always enough room. The limit of 715827882 units keeps that size within
    // the int32_t that ICU takes.
    if (length(text) > INT32_MAX / 3)
        return throwError(context, "The text is too long to encode", exception);
    QByteArray bytes(qsizetype(length(text)) * 3, Qt::Uninitialized);
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    // `written` receives the real size, which may be less than the buffer: "é" reserves 3 bytes
    // and fills 2, and the unused rest is left out of the result.
    u_strToUTF8WithSub(bytes.data(), int32_t(bytes.size()), &written, characters(text), length(text), 0xFFFD, nullptr,
                       &status);
    return makeJavaScriptBytes(context, bytes.constData(), size_t(written));
}

// utf8EncodeInto(string, Uint8Array) -> [UTF-16 units read, bytes written]: whole characters only, as
// many as fit.
JSValueRef utf8EncodeInto(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                          JSValueRef* exception)
{
    const JavaScriptString text = argumentString(context, count, arguments, 0);
    // The type has to be settled before the view is taken, because the optional below is
    // dereferenced directly. The script's own instanceof test follows the prototype chain, which a
    // plain object can imitate; this one asks for the object's real type.
    if (count < 2 || JSValueGetTypedArrayType(context, arguments[1], nullptr) != kJSTypedArrayTypeUint8Array)
        return throwError(context, "TextEncoder.encodeInto needs a Uint8Array to write into", exception);
    const QByteArrayView target = *javaScriptBytesView(context, arguments[1]);
    // The const_cast lets the loop write straight into the bytes the view points at, so the result
    // needs no copying back.
    auto* out = reinterpret_cast<uint8_t*>(const_cast<char*>(target.data()));
    const UChar* in = characters(text);
    const int32_t size = length(text);
    int32_t read = 0;
    qsizetype written = 0;
    while (read < size) {
        // `next` runs ahead of `read`, so a character that turns out not to fit is not counted as
        // read.
        int32_t next = read;
        UChar32 c;
        U16_NEXT(in, next, size, c);
        // U16_NEXT joins a proper pair into one code point, so a surrogate seen here is unpaired.
        // It must be replaced before its size is measured: U8_LENGTH gives 0 for a surrogate but 3
        // for U+FFFD.
        if (U_IS_SURROGATE(c))
            c = 0xFFFD;
        // The append below checks no bounds, so the room is tested here. For "a€" and a 3-byte
        // array, "a" makes `written` 1, then 1 + 3 > 3 stops the loop and the result is [1, 1].
        if (written + U8_LENGTH(c) > target.size())
            break;
        U8_APPEND_UNSAFE(out, written, c);
        read = next;
    }
    // The script unpacks this pair by position, so the order must stay read, then written.
    const JSValueRef counts[] = {JSValueMakeNumber(context, read), JSValueMakeNumber(context, double(written))};
    return JSObjectMakeArray(context, 2, counts, exception);
}

// utf8Decode(bytes, fatal, ignoreBOM) -> string; null when fatal and the bytes are not UTF-8;
// undefined when the input is not binary data. Each ill-formed part becomes one U+FFFD.
JSValueRef utf8Decode(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                      JSValueRef* exception)
{
    const std::optional<QByteArrayView> input = count > 0 ? javaScriptBytesView(context, arguments[0]) : std::nullopt;
    // Answering undefined here and null further down lets the script tell an argument of the wrong
    // type from bytes that are not UTF-8; it has a different message for each.
    if (!input)
        return JSValueMakeUndefined(context);
    const bool fatal = count > 1 && JSValueToBoolean(context, arguments[1]);
    const bool ignoreBOM = count > 2 && JSValueToBoolean(context, arguments[2]);
    QByteArrayView bytes = *input;
    // With ignoreBOM true the mark gets no special treatment and stays in the text as U+FEFF.
    // Otherwise its three bytes are dropped, at the start of the data and nowhere else.
    if (!ignoreBOM && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // ICU takes int32_t lengths, so this test must come before the casts below.
    if (bytes.size() > INT32_MAX)
        return throwError(context, "The data is too large to decode", exception);

    // UTF-8 never needs more UTF-16 units than it has bytes.
    std::u16string text(size_t(bytes.size()), u'\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The first call stops with an error at an ill-formed sequence, while the second puts in
    // U+FFFD and carries on.
    if (fatal)
        u_strFromUTF8(text.data(), int32_t(text.size()), &written, bytes.data(), int32_t(bytes.size()), &status);
    else
        u_strFromUTF8WithSub(text.data(), int32_t(text.size()), &written, bytes.data(), int32_t(bytes.size()), 0xFFFD,
                             nullptr, &status);
    // Text that exactly fills the buffer, such as plain ASCII, leaves no room for a terminator.
    // ICU then sets a warning, which U_FAILURE does not count. In fatal mode a failure becomes
    // null for the script to turn into its TypeError; otherwise it is thrown under ICU's own error
    // name.
    if (U_FAILURE(status))
        return fatal ? JSValueMakeNull(context) : throwError(context, u_errorName(status), exception);
    // Pass on `written` units, not the buffer's size: "€" is 3 bytes but 1 unit, so two places at
    // the end stay unused.
    return makeString(context, text.data(), size_t(written));
}

// base64Encode(string) -> string; null when a character is beyond Latin-1.
JSValueRef base64Encode(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                        JSValueRef*)
{
    const JavaScriptString text = argumentString(context, count, arguments, 0);
    QByteArray latin1(length(text), Qt::Uninitialized);
    for (int32_t i = 0; i < length(text); ++i) {
        // Each unit stands for one byte, so the first one above 0xFF ends the work. "é" (U+00E9)
        // becomes the byte 0xE9 and encodes as "6Q==".
        if (characters(text)[i] > 0xFF)
            return JSValueMakeNull(context);
        latin1[i] = char(characters(text)[i]);
    }
    // Base64 text is plain ASCII, so widening it from Latin-1 to the UTF-16 that makeString()
    // takes alters nothing.
    const QString encoded = QString::fromLatin1(latin1.toBase64());
    return makeString(context, reinterpret_cast<const UChar*>(encoded.utf16()), size_t(encoded.size()));
}

// base64Decode(string) -> string of Latin-1 characters, one per byte; null when the text is not
// base64. Forgiving as browsers are: white space is skipped and the padding may be left out.
JSValueRef base64Decode(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                        JSValueRef*)
{
    const JavaScriptString text = argumentString(context, count, arguments, 0);
    QByteArray data;
    // Skipping white space can only shorten the data, so the length of the text is enough room.
    data.reserve(length(text));
    for (int32_t i = 0; i < length(text); ++i) {
        const UChar c = characters(text)[i];
        if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ')
            continue;
        // The alphabet is tested by hand because QByteArray::fromBase64 by default skips
        // characters it does not know instead of refusing them. "=" is let through at any place
        // here; the checks after the loop decide whether it may stand there.
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/' || c == u'=';
        if (!alphabet)
            return JSValueMakeNull(context);
        data.append(char(c));
    }
    // Padding is removed only where it completes a group of four: "YQ==" becomes "YQ", while "YQ="
    // keeps its sign and is refused by the next check.
    if (data.size() % 4 == 0 && data.endsWith('='))
        data.chop(data.endsWith("==") ? 2 : 1);
    // A single character left over carries just 6 bits, too few for a byte, so "YWJjZ" is refused.
    // An "=" still present was misplaced or surplus, as in "Y=Jj" or "a===".
    if (data.size() % 4 == 1 || data.contains('='))
        return JSValueMakeNull(context);
    // Latin-1 maps the bytes 0 to 255 onto U+0000 to U+00FF one for one, so each byte becomes one
    // character: "YQ" gives "a".
    const QString decoded = QString::fromLatin1(QByteArray::fromBase64(data));
    return makeString(context, reinterpret_cast<const UChar*>(decoded.utf16()), size_t(decoded.size()));
}

// randomFill(view) -> "" when filled, else why not: "not a view", "not integers", "too large", "failed".
JSValueRef randomFill(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                      JSValueRef*)
{
    // The script compares these words literally, so both sides must change together. A non-empty
    // word it has no case for, such as "failed", becomes an OperationError.
    auto answer = [context](const char* status) {
        const JavaScriptString text(JSStringCreateWithUTF8CString(status));
        return JSValueMakeString(context, text.get());
    };
    const JSTypedArrayType type =
        count > 0 ? JSValueGetTypedArrayType(context, arguments[0], nullptr) : kJSTypedArrayTypeNone;
    // The engine's API gives a bare ArrayBuffer a type of its own rather than none, so it has to
    // be ruled out by name.
    if (type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer)
        return answer("not a view");
    if (type == kJSTypedArrayTypeFloat32Array || type == kJSTypedArrayTypeFloat64Array)
        return answer("not integers");
    const QByteArrayView target = *javaScriptBytesView(context, arguments[0]);
    // The limit counts bytes, not elements: a Uint32Array of 16384 elements is exactly 65536 bytes
    // and passes, one of 16385 does not. It also keeps the cast to int below in range.
    if (size_t(target.size()) > maximumRandomBytes)
        return answer("too large");
    // An empty array counts as filled without asking OpenSSL for anything. RAND_bytes writes in
    // place and reports success with 1, so every other result is a failure.
    if (!target.isEmpty()
        && RAND_bytes(reinterpret_cast<unsigned char*>(const_cast<char*>(target.data())), int(target.size())) != 1) {
        qCWarning(lcPlatform) << "OpenSSL could not make random bytes for a script";
        return answer("failed");
    }
    return answer("");
}

// One console line: strings as they are, plain data as JSON, anything else as String(x) gives it.
QString consoleText(JSContextRef context, size_t count, const JSValueRef arguments[])
{
    const JavaScriptString errorKey(JSStringCreateWithUTF8CString("Error"));
    // Error is looked up afresh for each line. If a script has removed it, the conversion gives
    // null and the instance test below is left out.
    JSObjectRef errorConstructor = JSValueToObject(
        context, JSObjectGetProperty(context, JSContextGetGlobalObject(context), errorKey.get(), nullptr), nullptr);
    QStringList parts;
    for (size_t i = 0; i < count; ++i) {
        JSValueRef value = arguments[i];
        JSStringRef text = nullptr;
        // Functions and typed arrays are left to String(x): JSON has no form for a function and
        // would write a typed array as an object keyed by index.
        const bool data = JSValueIsObject(context, value)
            && !JSObjectIsFunction(context, JSValueToObject(context, value, nullptr))
            && JSValueGetTypedArrayType(context, value, nullptr) == kJSTypedArrayTypeNone;
        // The message and stack of an Error are not enumerable, so JSON would usually show just
        // "{}"; String(x) gives its name and message.
        if (data && !(errorConstructor && JSValueIsInstanceOfConstructor(context, value, errorConstructor, nullptr))) {
            JSValueRef ignored = nullptr;
            // A value JSON cannot take, such as an object that contains itself, raises an
            // exception that ends in `ignored` and never reaches the script. The text stays null,
            // and String(x) is used below.
            text = JSValueCreateJSONString(context, value, 0, &ignored);
        }
        if (!text)
            text = JSValueToStringCopy(context, value, nullptr);
        parts.append(JavaScriptString(text).toQString());
    }
    // A named context marks its lines: in one named "x", the arguments "a" and {b: 1} give [x] a
    // {"b":1}.
    JSStringRef name = JSGlobalContextCopyName(JSContextGetGlobalContext(context));
    const QString prefix = name ? QStringLiteral("[%1] ").arg(JavaScriptString(name).toQString()) : QString();
    return prefix + parts.join(u' ');
}

// The engine's callback type has no place for user data, so the level is a template argument and
// each level gets a function of its own.
template<QtMsgType type>
JSValueRef consoleWrite(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                        JSValueRef*)
{
    const QString text = consoleText(context, count, arguments);
    switch (type) {
    case QtDebugMsg:
        // Without noquote() QDebug would put the text in quotation marks and escape characters in
        // it.
        qCDebug(lcPlatform).noquote() << text;
        break;
    case QtInfoMsg:
        qCInfo(lcPlatform).noquote() << text;
        break;
    case QtWarningMsg:
        qCWarning(lcPlatform).noquote() << text;
        break;
    default:
        qCCritical(lcPlatform).noquote() << text;
        break;
    }
    return JSValueMakeUndefined(context);
}

// `key` serves twice, as the property's name and as the name the function itself carries.
void setFunction(JSContextRef context, JSObjectRef object, const char* name, Callback callback)
{
    const JavaScriptString key(JSStringCreateWithUTF8CString(name));
    JSObjectSetProperty(context, object, key.get(), JSObjectMakeFunctionWithCallback(context, key.get(), callback),
                        kJSPropertyAttributeNone, nullptr);
}

} // namespace

std::expected<void, JavaScriptError> installJavaScriptWebGlobals(OpaqueJSContext* context)
{
    JSObjectRef native = JSObjectMake(context, nullptr, nullptr);
    // These names must match the `native.` calls in the script. The script looks a helper up when
    // it is used, so a mismatch would show on the first such call and not during installation.
    setFunction(context, native, "utf8Encode", utf8Encode);
    setFunction(context, native, "utf8EncodeInto", utf8EncodeInto);
    setFunction(context, native, "utf8Decode", utf8Decode);
    setFunction(context, native, "base64Encode", base64Encode);
    setFunction(context, native, "base64Decode", base64Decode);
    setFunction(context, native, "randomFill", randomFill);
    JSObjectRef console = JSObjectMake(context, nullptr, nullptr);
    // log and info share one level; debug, warn and error each have their own.
    setFunction(context, console, "log", consoleWrite<QtInfoMsg>);
    setFunction(context, console, "info", consoleWrite<QtInfoMsg>);
    setFunction(context, console, "debug", consoleWrite<QtDebugMsg>);
    setFunction(context, console, "warn", consoleWrite<QtWarningMsg>);
    setFunction(context, console, "error", consoleWrite<QtCriticalMsg>);
    const JavaScriptString consoleKey(JSStringCreateWithUTF8CString("console"));
    JSObjectSetProperty(context, native, consoleKey.get(), console, kJSPropertyAttributeNone, nullptr);

    const JavaScriptString source(JSStringCreateWithUTF8CString(prelude));
    const JavaScriptString sourceName(JSStringCreateWithUTF8CString("web-globals.js"));
    JSValueRef exception = nullptr;
    JSValueRef install = JSEvaluateScript(context, source.get(), nullptr, sourceName.get(), 1, &exception);
    const JSValueRef argument = native;
    // `install` holds a function only if evaluation raised nothing. Both steps share one exception
    // slot, so the single test below covers a failure in either.
    if (!exception)
        JSObjectCallAsFunction(context, JSValueToObject(context, install, nullptr), nullptr, 1, &argument, &exception);
    if (exception) {
        const JavaScriptString text(JSValueToStringCopy(context, exception, nullptr));
        return std::unexpected(
            JavaScriptError{JavaScriptError::Kind::NoContext,
                            QStringLiteral("The web globals could not be installed: %1").arg(text.toQString())});
    }
    return {};
}
