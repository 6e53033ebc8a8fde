#pragma once

#include "automerge/AutomergeError.h"
#include "platform/JsonError.h"
#include "shared/model/SharedAutomergeError.h"

#include <QString>

#include <expected>
#include <variant>

// The document does not have the shape of a shared script, or a value given to a writer cannot go in.
struct NativeSharedScriptModelError {
    enum class Kind {
        NotAScript,
        BeatWithoutId,
        BeatsShareAnId,
        NoRoot,
        NotAnEmail,
        NoUserId,
        MembershipNotAMap
    };
    Kind kind = Kind::NotAScript;
    // For NotAScript: the part that is wrong ("document", "beats", "notes", "elements", "element 4").
    QString part;

    static NativeSharedScriptModelError notAScript(const QString& part) { return {Kind::NotAScript, part}; }
    friend bool operator==(const NativeSharedScriptModelError&, const NativeSharedScriptModelError&) = default;
};

// An element edit given both the shown lines and a placement, which exclude each other.
struct NativeElementEditsError {
    enum class Kind {
        CurrentWithPlacement
    };
    Kind kind = Kind::CurrentWithPlacement;
    friend bool operator==(const NativeElementEditsError&, const NativeElementEditsError&) = default;
};

// Any failure of the shared script model, passed on unchanged from where it arose.
using SharedModelError = std::variant<NativeSharedScriptModelError, SharedAutomergeError, NativeElementEditsError,
                                      AutomergeError, JsonError>;

template<typename T> using SharedResult = std::expected<T, SharedModelError>;

// Readable text of a failure, for logs and test messages.
QString sharedModelErrorText(const SharedModelError& error);
