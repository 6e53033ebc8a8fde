#pragma once

#include "shared_window/NativeSharedStatusView.h"

#include <QString>

// What the status views draw for a status: its symbol and the title of its action's button.
namespace NativeSharedStatusWords {

// The symbol beside the label: chosen by the label first, then by the tone.
QString symbol(const NativeSharedStatusView& view);
// "Check for Updates", "Go to library", "Sign In".
QString actionTitle(NativeSharedStatusView::Action action);

} // namespace NativeSharedStatusWords
