#pragma once

// What the engine's pieces are tested with beside the shared model's own support: the identity lookup
// the engine uses by default, and reading a view afresh.

#include "../SharedTestEngine.h"

#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLines.h"

namespace {

[[maybe_unused]] const NativeObjectIdentityLookup objectIdentity = [](const AutomergeObjectId& id)
    -> std::optional<NativeObjectIdentity> {
    const QByteArray bytes = id.identity();
    if (bytes.isEmpty())
        return std::nullopt;
    return NativeObjectIdentity{bytes};
};

[[maybe_unused]] ShownLines rebuilt(const AutomergeDocument& doc, const NativeObjectIdentityLookup& identity = objectIdentity)
{
    ShownLines lines;
    if (auto done = lines.rebuild(doc, identity); !done)
        throw std::runtime_error(sharedModelErrorText(done.error()).toStdString());
    return lines;
}

} // namespace
