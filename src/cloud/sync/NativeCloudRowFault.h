#pragma once

#include "service/encryption/CloudLibraryDecryption.h"

#include <QString>

struct NativeCloudRow;

// Why a row of the service does not open on this computer, and so what may be done with it. Only a row
// whose bytes are damaged may be saved over; one that a holder of the key wrote in a form this build does
// not read (a newer client) waits for an update, and one under another key or of another script is left
// alone.
enum class NativeCloudRowFault {
    opens,          // it opens after all
    damagedContent, // the content is not an envelope at all, or does not authenticate
    damagedKey,     // the wrapped document key is not an envelope, or does not authenticate under this account's key
    newer,          // an envelope version, suite, kind or flags this build does not know, or a body that
                    // authenticates but does not read (a file version this build does not read)
    notOurs,        // wrapped under another account key, sealed under another document key, or another script
};

namespace NativeCloudRowFaults {

// Opens the row step by step to tell which of the cases above it is. Any thread; blocks on the key derivation.
NativeCloudRowFault of(const NativeCloudRow& row, const CloudLibraryDecryption::Key& key, const QString& documentId);

} // namespace NativeCloudRowFaults
