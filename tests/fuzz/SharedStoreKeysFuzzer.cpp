// Reads arbitrary bytes as the store's key files: a known-key file split into rows (each row a known key
// or not), a kept key, the identity record and a script's invite seals; each that reads writes back to
// itself. The rows are trimmed pieces of the input in order.
#include "StoreFileRoundTrip.h"
#include "shared/store/NativeSharedStoreCoding.h"

namespace Coding = NativeSharedStoreCoding;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    qsizetype from = 0;
    QList<NativeKnownKey> keys;
    for (const QByteArray& row : Coding::rows(bytes)) {
        if (row.isEmpty() || row.front() == ' ' || row.back() == '\n')
            std::abort();
        const qsizetype at =
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).indexOf(row, from);
        if (at < 0)
            std::abort();
        from = at + row.size();
        storeFileRoundTrip(
            reinterpret_cast<const uint8_t*>(row.constData()), size_t(row.size()),
            [](QByteArrayView b) { return Coding::readKnownKey(b); },
            [](const NativeKnownKey& key) { return Coding::write(key); });
        if (auto key = Coding::readKnownKey(row))
            keys.append(*key);
    }
    const auto tidy = Coding::tidied(keys);
    if (Coding::tidied(tidy) != tidy)
        std::abort();

    storeFileRoundTrip(
        data, size, [](QByteArrayView b) { return Coding::readKey(b); },
        [](const NativeSharedSealedKey& key) { return Coding::write(key); });
    storeFileRoundTrip(
        data, size, [](QByteArrayView b) { return Coding::readIdentity(b); },
        [](const NativeSharedIdentityRecord& record) { return Coding::write(record); });
    storeFileRoundTrip(
        data, size, [](QByteArrayView b) { return Coding::readSeals(b); },
        [](const QMap<QString, QString>& seals) { return Coding::write(seals); });
    if (size <= 64) {
        const auto generation = Coding::generationOf(QString::fromUtf8(bytes));
        if (generation && Coding::generationOf(QString::number(*generation)) != generation)
            std::abort();
    }
    return 0;
}
