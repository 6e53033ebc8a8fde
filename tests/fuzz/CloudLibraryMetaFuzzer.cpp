// Reads a listed script's metadata plaintext as the library does once the envelope has opened, and opens a
// folder name under a fixed key that sealed nothing here.
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto meta = CloudLibraryDecryption::decodedMeta(bytes)) {
        if (meta->lineage && meta->lineage->isEmpty())
            std::abort();
    }
    static const E2EEAccountKey account = *E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'));
    // Sealed for another folder or damaged, it never opens; it must never crash either.
    if (NativeSealedFolderName::open(QString::fromLatin1(bytes), QStringLiteral("folder"), account,
                                     QStringLiteral("user")))
        std::abort();
    return 0;
}
