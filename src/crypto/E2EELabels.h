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
// HKDF info of the key that seals a deeper read's notes.
inline constexpr std::string_view analysisNotes = "analysis-notes/v1";
// HKDF info of the keys that wrap the account key for its unlock methods: from the recovery key, and from a
// passkey's PRF output.
inline constexpr std::string_view recoveryWrap = "recovery-kek/v1";
inline constexpr std::string_view passkeyWrap = "passkey-wrap-kek/v1";
// HKDF info of the key a pairing envelope is sealed under, from the two devices' P-256 agreement.
inline constexpr std::string_view pairing = "pair/v1";
// HKDF info of the key that wraps each cloud script's document key.
inline constexpr std::string_view dekWrap = "dek-wrap/v1";
// HKDF info of the key that seals cloud folder names.
inline constexpr std::string_view folderName = "folder-name/v1";
// Begins the message of every document lineage tag.
inline constexpr std::string_view lineagePrefix = "quirewell:v1:lineage:";

// HKDF info of the key that seals every identity private key of an account.
inline constexpr std::string_view identityKeyWrap = "identity-key-wrap/v1";
// HKDF info of a member key box's wrapping key.
inline constexpr std::string_view memberKeyWrap = "member-key/v1";

} // namespace E2EELabels
