#pragma once

#include "automerge/AutomergeError.h"

#include <optional>

// How a document indexes its text. The package always indexes in UTF-16 code units, so the checks
// that refuse the other kinds are kept for the format's sake but cannot fire.
enum class NativeTextEncoding {
    graphemeCluster,
    unicodeScalar,
    utf8,
    utf16
};

// The error of the document-level operations on a shared script's document. `library` carries a
// refusal of the Automerge layer that these operations pass on unchanged.
struct SharedAutomergeError {
    enum class Kind {
        textEncoding,
        emptyDocument,
        unknownHeads,
        malformedChange,
        editNotApplied,
        library
    };

    Kind kind = Kind::malformedChange;
    NativeTextEncoding encoding = NativeTextEncoding::utf16; // only for textEncoding
    std::optional<AutomergeError> library;                   // only for library

    static SharedAutomergeError of(Kind kind) { return {kind, NativeTextEncoding::utf16, std::nullopt}; }
    static SharedAutomergeError textEncodingOf(NativeTextEncoding found)
    {
        return {Kind::textEncoding, found, std::nullopt};
    }
    static SharedAutomergeError fromLibrary(const AutomergeError& error)
    {
        return {Kind::library, NativeTextEncoding::utf16, error};
    }

    friend bool operator==(const SharedAutomergeError& a, const SharedAutomergeError& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::textEncoding)
            return a.encoding == b.encoding;
        if (a.kind == Kind::library)
            return a.library->kind == b.library->kind && a.library->message == b.library->message;
        return true;
    }
};
