#pragma once

// The desktop's dictation service, which starts speech-to-text in the text that has the keyboard. This
// desktop has none, so dictation is never available and no control offers it.
namespace NativeDictation {

bool isAvailable();

} // namespace NativeDictation
