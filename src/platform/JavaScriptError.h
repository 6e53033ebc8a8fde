#pragma once

#include <QString>

// Why a JavaScript host operation failed. A script's own exception carries its name, message and
// stack; the other kinds are the host refusing or being unable to do what was asked.
struct JavaScriptError {
    enum class Kind {
        Exception,   // the script threw; `name`, `stack`, `sourceName` and `line` come from the thrown value
        WrongThread, // the host was used from a thread that does not own it
        NoContext,   // no JavaScript context could be made
        NotCallable, // the path or value to call is not a function
        Conversion,  // a value cannot become the asked type (a function as JSON, a string as bytes, ...)
    };

    JavaScriptError() = default;
    JavaScriptError(Kind kind, const QString& message)
        : kind(kind)
        , message(message)
    {}

    Kind kind = Kind::Exception;
    QString message;
    QString name;       // "TypeError", "SyntaxError", ...; empty when a non-error value was thrown
    QString stack;      // "f@planner.js:3:34\nglobal code@planner.js:4:2", when the engine gave one
    QString sourceName; // the source the failing line belongs to, when known
    int line = 0;       // 1-based; 0 when unknown

    // What the script world prints for the error: "TypeError: boom", or the message alone when there
    // is no name.
    QString text() const;
};
