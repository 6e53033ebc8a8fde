/*
 * Counts the library entries whose encrypted flag is false.
 */
#include "service/encryption/NativeEncryptionMigration.h"

#include "service/encryption/NativeMigrationAPI.h"

#include <algorithm>

NativeEncryptionMigration::Readable NativeEncryptionMigration::readable(const NativeMigrationLibrary& library)
{
    const auto documents = std::ranges::count_if(library.documents, [](const auto& d) { return !d.encrypted; });
    const auto folders = std::ranges::count_if(library.folders, [](const auto& f) { return !f.encrypted; });
    // The counts have a wider signed type, and brace initialization rejects narrowing without
    // these casts.
    return {int(documents), int(folders)};
}
