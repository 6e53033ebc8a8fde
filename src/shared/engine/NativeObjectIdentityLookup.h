#pragma once

#include "automerge/AutomergeObjectId.h"
#include "shared/model/NativeObjectIdentity.h"

#include <functional>
#include <optional>

// The engine's way from an object id of its document to the object's name in every copy.
using NativeObjectIdentityLookup = std::function<std::optional<NativeObjectIdentity>(const AutomergeObjectId&)>;
