// Reads arbitrary bytes as a member key box addressed to a fixed identity: nothing may crash, and whatever
// opens must be a 48-byte key. The same bytes, XORed onto an authentic box, must make it fail unless they
// change nothing: that way the fuzzer reaches the derivation and the envelope, not only the length check.

#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EEX25519.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Sealed by the sender 0x51.. to the recipient 0x52.. for "doc-1", generation 3.
const QByteArray authenticBox = QByteArray::fromHex(
    "94e9c71ccacddd2c6fbf529e263f0d39baf0fed469de0d227d24ad81a4394b70ad908a8a708aca07588cda7c4ed3e44d"
    "4966a80a9abb2f1e4bbac53c67414e3401010b00fb0382d9f4442e041e336afcd50c17f3000102030405060708090a0b"
    "8fdbd15e693dfea9f6efdc7741e7e25b18de10de45125650e04d4362b6f8142da3c09dfae1cb70c21cd28c5fc77e0512"
    "e5f92378933bb3540d75b3a25e64c68e");

std::expected<QByteArray, E2EEError> openFixed(QByteArrayView box)
{
    static const auto identity = *E2EEX25519::privateKey(QByteArray(32, '\x52'));
    static const auto sender = *E2EEX25519::privateKey(QByteArray(32, '\x51'));
    return E2EEMemberKey::openRaw(box, identity, sender.publicKey(), QStringLiteral("user-sender"),
                                  QStringLiteral("user-recipient"), QStringLiteral("doc-1"), 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    if (const auto header = E2EEMemberKey::header(input)) {
        if (input.size() != E2EEMemberKey::BoxLength || header->envelopeBytes.size() != 96)
            std::abort();
    }
    if (const auto opened = openFixed(input); opened && opened->size() != 48)
        std::abort();

    QByteArray patched = authenticBox;
    bool changed = false;
    for (qsizetype i = 0; i < input.size() && i < patched.size(); ++i) {
        patched[i] = char(patched[i] ^ input[i]);
        changed = changed || input[i] != 0;
    }
    if (openFixed(patched).has_value() == changed)
        std::abort();
    return 0;
}
