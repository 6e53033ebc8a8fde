#pragma once

#include "service/encryption/CloudLibraryDecryption.h"

#include <QString>

#include <optional>

// The title this computer last knew of a private cloud script: its record's sealed metadata (at the
// revision it was last in step with the service), opened with the account key. It names a script whose row
// at the service this build cannot read. Blocks on the disk; any thread.
namespace CloudLibraryKeptTitle {

// `root` holds the account folders ("Cloud/<account>"); none when there is no record, it holds no
// metadata, or the metadata does not open with the key.
std::optional<QString> of(const QString& root, const QString& documentId, const CloudLibraryDecryption::Key& key);

} // namespace CloudLibraryKeptTitle
