// Reads arbitrary bytes as a member key box addressed to a fixed identity: nothing may crash or leak, and
// whatever opens must be a 48-byte key.

#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EEX25519.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto identity = *E2EEX25519::privateKey(QByteArray(32, '\x52'));
    static const auto sender = *E2EEX25519::privateKey(QByteArray(32, '\x51'));
    const QByteArrayView box(data, qsizetype(size));
    if (const auto header = E2EEMemberKey::header(box)) {
        if (box.size() != E2EEMemberKey::BoxLength || header->envelopeBytes.size() != 96)
            std::abort();
    }
    const auto opened = E2EEMemberKey::openRaw(box, identity, sender.publicKey(), QStringLiteral("user-sender"),
                                               QStringLiteral("user-recipient"), QStringLiteral("doc-1"), 3);
    if (opened && opened->size() != 48)
        std::abort();
    return 0;
}
