#pragma once

// The identity lookup the engine uses by default, and a view read afresh, for the shown-lines tests.

#include "../SharedTestEngine.h"

#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/engine/PatchTouch.h"
#include "shared/engine/ShownLines.h"

namespace {

[[maybe_unused]] const NativeObjectIdentityLookup objectIdentity =
    [](const AutomergeObjectId& id) -> std::optional<NativeObjectIdentity> {
    const QByteArray bytes = id.identity();
    if (bytes.isEmpty())
        return std::nullopt;
    return NativeObjectIdentity{bytes};
};

[[maybe_unused]] ShownLines rebuilt(const AutomergeDocument& doc,
                                    const NativeObjectIdentityLookup& identity = objectIdentity)
{
    ShownLines lines;
    if (auto done = lines.rebuild(doc, identity); !done)
        throw std::runtime_error(sharedModelErrorText(done.error()).toStdString());
    return lines;
}

} // namespace
