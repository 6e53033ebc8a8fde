#pragma once

#include "shared/engine/NativeSharedEditResult.h"
#include "shared/model/SharedModelError.h"

#include <expected>
#include <optional>
#include <variant>

// Why the engine refused an operation. tooLargeToSeal carries the edit's full result so the caller can
// still render what it asked for.
struct NativeSharedEngineError {
    enum class Kind {
        tooLargeToSeal,
        closed,
        removed,
        notOpen,
        editNotApplied
    };
    Kind kind = Kind::notOpen;
    std::optional<NativeSharedEditResult> result; // tooLargeToSeal only

    NativeSharedEngineError(Kind kind = Kind::notOpen, std::optional<NativeSharedEditResult> result = std::nullopt)
        : kind(kind)
        , result(std::move(result))
    {}
    static NativeSharedEngineError tooLargeToSeal(NativeSharedEditResult result)
    {
        return {Kind::tooLargeToSeal, std::move(result)};
    }

    friend bool operator==(const NativeSharedEngineError&, const NativeSharedEngineError&) = default;
};

// An edit's failure: the engine's refusal, or the document's own failure passed on unchanged.
using NativeSharedEditFailure = std::variant<NativeSharedEngineError, SharedModelError>;
