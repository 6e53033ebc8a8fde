#pragma once

class Defaults;

// Whether scripts on this computer are saved into their own files when the application autosaves, as the
// document class answers it from any thread. Read from the defaults at most once per process (the stored
// choice counts only once the first-run question was answered), then set by AutosavePreferences.
namespace AutosaveInPlace {

bool isEnabled();
// The same, reading `defaults` when nothing is cached yet.
bool isEnabled(Defaults& defaults);
void setEnabled(bool enabled);
// Forgets the cached state, so the next read goes to the defaults again (tests start from a clean slate).
void reset();

} // namespace AutosaveInPlace
