#pragma once

#include "cloud/coordinator/NativeSharedOpened.h"
#include "service/NativeSharedLibraryRow.h"

#include <memory>
#include <optional>

class NativeSharedEngines;
class NativeSharedSession;
struct NativeSharedWindowHooks;
class ScreenplayDocument;

// Installs on the registry of open sessions how a new document becomes a session's shared window
// (becomeShared, each window given `hooks`) and how the coordinator finds a document's session. Without
// it the registry closes every session no window takes.
namespace NativeSharedWindowBinder {

void install(const std::shared_ptr<NativeSharedEngines>& engines, std::shared_ptr<const NativeSharedWindowHooks> hooks);

// Makes `document` the session's shared window from what the cloud side read of the engine (heads as
// change-hash bytes; heads that are no hashes count as nothing opened). For the first share and the
// follow of an open cloud script.
void becomeShared(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                  const NativeSharedLibraryRow& row, std::shared_ptr<NativeSharedEngines> engines,
                  std::shared_ptr<const NativeSharedWindowHooks> hooks,
                  const std::optional<NativeSharedOpened>& opened);

} // namespace NativeSharedWindowBinder
