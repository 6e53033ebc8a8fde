#pragma once

#include <string_view>

// Every fixed label of the encryption primitives. Each must be the same on every client of the service, or
// nothing sealed, checked or indexed on one opens or matches on another; never change one in place: a new
// meaning takes a new version tag. Their lengths are pinned by a test.
namespace E2EELabels {

// Begins every envelope's binding text (authenticated, never stored).
inline constexpr std::string_view bindingPrefix = "quirewell:v1:";

// The account key's check value: HMAC message under the key itself.
inline constexpr std::string_view accountCheck = "key-check/v1";
// HKDF info of the keys behind the account's keyed identifiers.
inline constexpr std::string_view lineage = "document-lineage/v1";
inline constexpr std::string_view folderIndex = "folder-index/v1";
inline constexpr std::string_view noteId = "analysis-note-id/v1";
// HKDF info of the key that wraps each cloud script's document key.
inline constexpr std::string_view dekWrap = "dek-wrap/v1";
// HKDF info of the key that seals cloud folder names.
inline constexpr std::string_view folderName = "folder-name/v1";
// Begins the message of every document lineage tag.
inline constexpr std::string_view lineagePrefix = "quirewell:v1:lineage:";

} // namespace E2EELabels
