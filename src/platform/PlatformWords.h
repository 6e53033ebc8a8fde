#pragma once

#include <QString>

// The system's texts were written for another desktop and name its parts ("this Mac", "Finder",
// "Dock"); on this one those words would be untrue. withPlatformWords() returns `text` with each such
// word or phrase replaced by this desktop's own, from one table:
//
//     "macOS Keychain" -> "system keyring"     "this Mac" -> "this computer"
//     "This Mac"       -> "This Computer"      "Mac"      -> "computer"
//     "Finder"         -> "file manager"       "Dock"     -> "taskbar"
//     "Macs"           -> "computers"
//
// Matches are case-sensitive and whole words only ("MacBook", "Machine" and "Docked" stay as they
// are); the longest phrase wins where phrases overlap, and replaced text is never matched again.
// Named for what it returns, so a call site reads as the text it shows.
QString withPlatformWords(const QString& text);
