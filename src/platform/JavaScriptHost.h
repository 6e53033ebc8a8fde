#pragma once

#include "platform/JSONValue.h"
#include "platform/JavaScriptError.h"
#include "platform/JavaScriptValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <expected>
#include <memory>
#include <thread>
#include <variant>

class JavaScriptConversion;

// What a script is handed: JSON data, bytes (a Uint8Array holding a copy), or a value kept from this
// same host (an empty handle stands for undefined).
using JavaScriptArgument = std::variant<JSONValue, QByteArray, JavaScriptValue>;
using JavaScriptArguments = QList<JavaScriptArgument>;

// What a script's answer is read as: JSON data (undefined reads as null, see JavaScriptConversion),
// bytes (a typed array or ArrayBuffer), or the value itself, kept alive for later calls.
template<typename T>
concept JavaScriptResult =
    std::same_as<T, JSONValue> || std::same_as<T, QByteArray> || std::same_as<T, JavaScriptValue>;

// One JavaScript context with the web globals packaged libraries need (see JavaScriptWebGlobals.h),
// owned by the thread that creates it. Every operation from another thread is refused with a
// WrongThread error and logged; work for a host goes to its thread instead. Script globals persist
// between calls, and promise jobs a script queues run before each operation returns.
//
//     auto host = JavaScriptHost::create(QStringLiteral("planner"));
//     (*host)->evaluate(source, QStringLiteral("planner.js"));
//     auto plan = (*host)->call(QStringLiteral("Planner.prepare"), {JSONValue(elements)});
//     auto saved = (*host)->call<QByteArray>(QStringLiteral("Library.save"), {document});
class JavaScriptHost {
public:
    // A host on the calling thread; `name` shows in console lines and the engine's tools.
    static std::expected<std::unique_ptr<JavaScriptHost>, JavaScriptError> create(const QString& name = {});
    JavaScriptHost(const JavaScriptHost&) = delete;
    JavaScriptHost& operator=(const JavaScriptHost&) = delete;
    ~JavaScriptHost();

    QString name() const { return m_name; }
    bool isOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // Runs a script; `sourceName` names it in stacks and errors. Gives the value of its last statement.
    template<JavaScriptResult Result = JSONValue>
    std::expected<Result, JavaScriptError> evaluate(const QString& source, const QString& sourceName = {});

    // Calls the function at a dotted path from the global object ("Automerge.save"), with `this` the
    // object that holds it.
    template<JavaScriptResult Result = JSONValue>
    std::expected<Result, JavaScriptError> call(const QString& path, const JavaScriptArguments& arguments = {});

    // Calls the function at a dotted path from `target` ("save" calls target.save()), or `target`
    // itself when the path is empty.
    template<JavaScriptResult Result = JSONValue>
    std::expected<Result, JavaScriptError> call(const JavaScriptValue& target, const QString& path,
                                                const JavaScriptArguments& arguments = {});

    // Reads a kept value as JSON data or bytes.
    template<JavaScriptResult Result> std::expected<Result, JavaScriptError> convert(const JavaScriptValue& value);

private:
    JavaScriptHost(OpaqueJSContext* context, const QString& name);

    std::expected<const OpaqueJSValue*, JavaScriptError> evaluateScript(const QString& source,
                                                                        const QString& sourceName);
    std::expected<const OpaqueJSValue*, JavaScriptError>
    callFunction(const JavaScriptValue* target, const QString& path, const JavaScriptArguments& arguments);
    template<JavaScriptResult Result>
    std::expected<Result, JavaScriptError> read(std::expected<const OpaqueJSValue*, JavaScriptError> value);
    std::expected<void, JavaScriptError> checkUse(const JavaScriptValue* value = nullptr) const;

    OpaqueJSContext* m_context;
    QString m_name;
    std::thread::id m_owner;
    std::unique_ptr<JavaScriptConversion> m_conversion;
};
