#pragma once

// The seam between the Automerge layer and the JavaScript engine that runs the package: the engine lives
// in a module of its own (engine/), loaded on the first use of a shared script, so that a start of the
// application maps none of it. Everything that crosses is a plain value type of this header or of
// platform/JSONValue.h and platform/JavaScriptError.h, all defined in their headers.

#include "platform/JSONValue.h"
#include "platform/JavaScriptError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <memory>
#include <variant>

// A value the engine keeps alive for its caller (a document of the library), by number; 0 is none. The
// caller gives it back with AutomergeEngine::release.
struct AutomergeEngineHandle {
    quint64 slot = 0;
    bool isEmpty() const { return slot == 0; }
};

// What a script is handed: JSON data, bytes (a Uint8Array holding a copy), or a kept value.
using AutomergeEngineArgument = std::variant<JSONValue, QByteArray, AutomergeEngineHandle>;
using AutomergeEngineArguments = QList<AutomergeEngineArgument>;
// What an answer is read as; `Nothing` reads nothing (the answer is dropped and null given).
enum class AutomergeEngineAnswer {
    Json,
    Bytes,
    Handle,
    Nothing
};
using AutomergeEngineResult = std::variant<JSONValue, QByteArray, AutomergeEngineHandle>;

// One global of the engine, for the thread that made it; its calls from any other thread are refused
// with WrongThread. Conversions are those of the JavaScript host (platform/JavaScriptConversion.h):
// undefined reads as null, functions, symbols, big integers and non-plain objects are refused as JSON.
class AutomergeEngine {
public:
    virtual ~AutomergeEngine() = default;

    virtual bool isOwnerThread() const = 0;
    // Runs a classic script; gives the value of its last statement.
    virtual std::expected<AutomergeEngineResult, JavaScriptError>
    evaluate(const QString& source, const QString& sourceName, AutomergeEngineAnswer answer) = 0;
    // Calls the function at a dotted path from the global object, or from `target` when one is given (an
    // empty path calls `target` itself); `this` is the object that holds the function.
    virtual std::expected<AutomergeEngineResult, JavaScriptError> call(const AutomergeEngineHandle* target,
                                                                       const QString& path,
                                                                       const AutomergeEngineArguments& arguments,
                                                                       AutomergeEngineAnswer answer) = 0;
    // Lets go of a kept value.
    virtual void release(AutomergeEngineHandle handle) = 0;
};

// The module's one entry point: a new global of the calling thread's engine, or why there is none.
extern "C" {
using AutomergeEngineFactory = AutomergeEngine* (*)(QString* error);
}
#define QW_AUTOMERGE_ENGINE_ENTRY "qwAutomergeEngineMake"
