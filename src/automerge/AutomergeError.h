#pragma once

#include <QString>

struct JavaScriptError;

// Why an Automerge operation failed.
struct AutomergeError {
    enum class Kind {
        Package,         // the packaged library could not be loaded into a host
        WrongThread,     // a host or document was used from a thread that does not own it
        Library,         // the library refused the operation (bad bytes, unknown heads, a missing object, ...)
        Panic,           // the library stopped on an internal fault; drop the document it worked on
        Terminated,      // the library's module trapped and stopped: no document of that host works any more
        InvalidArgument, // the layer refused an argument before handing it on (see the operation)
        UnexpectedAnswer // the library answered in a form the layer does not read
    };

    AutomergeError() = default;
    AutomergeError(Kind kind, const QString& message)
        : kind(kind)
        , message(message)
    {}

    // The error of a failed call into the host: a script exception is the library's, other host
    // failures keep their meaning.
    static AutomergeError fromJavaScript(const JavaScriptError& error);

    Kind kind = Kind::Library;
    QString message;
};
