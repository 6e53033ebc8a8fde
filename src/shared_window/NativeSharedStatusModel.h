#pragma once

#include "cloud/coordinator/NativeSharedStop.h"
#include "shared/engine/NativeSharedSyncStatus.h"
#include "shared_window/NativeSharedStatusView.h"

#include <QStringList>

struct NativeSharedSessionState;

// The rules that turn a shared session's state into the status the window shows, and decide whether
// the window may take edits. Pure; any thread. Texts that name this computer go through the platform
// words.
namespace NativeSharedStatusModel {

// The whole message: a stop outranks the engine's status, and a store that cannot keep the changes
// turns every message into a warning without an action.
NativeSharedStatusView view(NativeSharedSyncStatus status, bool durable, std::optional<NativeSharedStop> stopped,
                            bool holdsUnsent);
NativeSharedStatusView view(const NativeSharedSessionState& state);

// Whether editor, title-page fields and beat board may take edits: `open` is whether the window has its
// editor binding, `freezing` whether it closes or reopens.
bool editable(bool open, const NativeSharedSessionState& state, bool freezing);

// The labels the status goes between while the writer types (saving, then saved).
QStringList typingLabels();

} // namespace NativeSharedStatusModel
