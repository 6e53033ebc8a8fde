#pragma once

// The engine-facing half of the JavaScript host: only sources of the platform layer include this.

#include "platform/JSONValue.h"
#include "platform/JavaScriptError.h"

#include <JavaScriptCore/JavaScript.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>

// An engine string owned for its lifetime.
class JavaScriptString {
public:
    explicit JavaScriptString(const QString& text);
    explicit JavaScriptString(JSStringRef adopted)
        : m_string(adopted)
    {}
    JavaScriptString(const JavaScriptString&) = delete;
    JavaScriptString& operator=(const JavaScriptString&) = delete;
    ~JavaScriptString();

    JSStringRef get() const { return m_string; }
    QString toQString() const { return toQString(m_string); }

    static QString toQString(JSStringRef string);

private:
    JSStringRef m_string = nullptr;
};

// The bytes an ArrayBuffer or typed array holds (a typed array's own range of its buffer), or
// nothing for any other value. Valid until the script runs again.
std::optional<QByteArrayView> javaScriptBytesView(JSContextRef context, JSValueRef value);

// A new Uint8Array holding a copy of `size` bytes at `data`.
JSObjectRef makeJavaScriptBytes(JSContextRef context, const char* data, size_t size);

// Converts values between the engine and the host's value types, for one context.
//
// Into the engine: a JSONValue becomes plain arrays and objects (every member an own data property,
// "__proto__" included, as JSON.parse would make them); bytes become a Uint8Array holding a copy.
// Out of the engine: undefined becomes null, and object members that are undefined are left out, as
// JSON.stringify does; arrays, plain objects (prototype Object.prototype or null), strings, numbers,
// booleans and null convert exactly, with holes as null. Everything else (functions, symbols, big
// integers, binary data, dates, maps, class instances) is refused with a Conversion error naming where
// in the value it sits, rather than silently losing data.
class JavaScriptConversion {
public:
    explicit JavaScriptConversion(JSGlobalContextRef context);
    JavaScriptConversion(const JavaScriptConversion&) = delete;
    JavaScriptConversion& operator=(const JavaScriptConversion&) = delete;
    ~JavaScriptConversion();

    JSValueRef fromJSON(const JSONValue& value) const;
    JSValueRef fromBytes(const QByteArray& bytes) const;
    std::expected<JSONValue, JavaScriptError> toJSON(JSValueRef value) const;
    // Accepts an ArrayBuffer or any typed array (its viewed bytes).
    std::expected<QByteArray, JavaScriptError> toBytes(JSValueRef value) const;

    // The typed error for a thrown value.
    JavaScriptError errorFromException(JSValueRef exception) const;
    // `String(value)`; empty when that conversion itself throws.
    QString toQString(JSValueRef value) const;

private:
    struct Walk;
    std::expected<JSONValue, JavaScriptError> toJSON(JSValueRef value, Walk& walk) const;
    JSValueRef property(JSObjectRef object, const char* name) const;

    JSGlobalContextRef m_context;
    JSValueRef m_objectPrototype;
    JSObjectRef m_errorConstructor;
    JSObjectRef m_defineDataProperty;
};
