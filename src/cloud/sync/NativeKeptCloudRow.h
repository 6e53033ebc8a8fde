#pragma once

#include "platform/PrivateFiles.h"

#include <QString>

#include <expected>

struct NativeCloudRow;

// A row of the service kept on this computer, byte for byte, before this computer's text goes over it:
// "Damaged Copies/<folder name of the id>-<revision>.json" in the account folder (0600 in 0700 folders),
// one JSON object with the row's id, revision, sync time and its sealed texts (or its plaintext script).
namespace NativeKeptCloudRow {

// The file's path, or why it could not be written. Blocks on the disk.
std::expected<QString, PrivateFileError> keep(const QString& accountDirectory, const QString& documentId,
                                              const NativeCloudRow& row);

} // namespace NativeKeptCloudRow
