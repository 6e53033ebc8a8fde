/*
 * Picks an error's text by its concrete type: sync refusals and script sync errors describe
 * themselves, and other errors are handed to NativeEncryptionKeys::failureText.
 */
#include "cloud/library/NativeCloudLibraryDescription.h"

#include "cloud/service/NativeCloudSyncRefusal.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "service/encryption/NativeEncryptionKeys.h"

namespace NativeCloudLibraryDescription {

QString of(const NativeAnyError& error)
{
    if (const auto* refusal = error.as<NativeCloudSyncRefusal>())
        return refusal->errorDescription();
    if (const auto* sync = error.as<NativeCloudScriptSyncError>())
        return sync->errorDescription();
    return NativeEncryptionKeys::failureText(error);
}

} // namespace NativeCloudLibraryDescription
