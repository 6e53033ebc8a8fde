#pragma once

#include "shared/model/SharedModelError.h"

#include <functional>

class AutomergeDocument;

// A change of the script's membership map, carried through the engine unchanged: the engine writes it
// by calling `write` on its working copy inside one local change. The membership record that builds
// these is not written yet.
struct NativeMembershipEdit {
    std::function<SharedResult<void>(AutomergeDocument&)> write;
};
