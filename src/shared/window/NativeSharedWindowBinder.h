#pragma once

#include <memory>

class NativeSharedEngines;

// Installs on the registry of open sessions how a new document becomes a session's shared window
// (becomeShared) and how the coordinator finds a document's session. Without it the registry closes
// every session no window takes.
namespace NativeSharedWindowBinder {

void install(const std::shared_ptr<NativeSharedEngines>& engines);

} // namespace NativeSharedWindowBinder
