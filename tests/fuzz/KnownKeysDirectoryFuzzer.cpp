// Any bytes as a user's "KnownKeys.json", read through the key directory: every reading operation answers or
// fails cleanly, the reported changes are each user's newest unverified replacing key in order, and a sighting
// of a fresh key is trusted afterwards unless its user's rows cannot be read.
#include "shared_keys/NativeKeyDirectory.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEX25519.h"
#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Overwrites one file with the input, opens a fresh store and key directory over it, and compares
// the directory's answers with the store's plain listing. The listing and the changes are both
// taken before the directory is asked to alter anything, so they describe the same rows. After
// that come the calls for each user in turn: lookups on the listed rows, a sighting of the fixed
// fresh key, then the marks on the first change. The fresh key comes from 32 copies of one seed
// byte, so it is the same in each run.
NativeListedKey fixedKey(char seed)
{
    const QByteArray publicKey = E2EEX25519::privateKey(QByteArray(32, seed))->publicKey();
    return {E2EEBytes::base64URL(publicKey), E2EEBytes::base64URL(E2EEIdentityKey::keyId(publicKey)), 1};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_known_keys_directory";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static auto* folder = new QTemporaryDir;
    static const NativeListedKey fresh = fixedKey('f');
    Q_UNUSED(app);

    const QString path = folder->filePath(QStringLiteral("KnownKeys.json"));
    {
        // The inner scope closes the file, which flushes QFile's buffer before the store opens the
        // same path. Truncate drops the previous input's bytes, which would otherwise trail a
        // shorter one.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto store = std::make_shared<NativeSharedFileStore>(folder->path());
    NativeKeyDirectory directory(store, [] { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC); });

    const auto all = waitForTask(store->list(std::nullopt));
    if (!all)
        return 0;
    const auto changes = waitForTask(directory.keyChanges());
    if (!changes)
        std::abort(); // the same read as the listing
    for (qsizetype i = 0; i < changes->size(); ++i) {
        const NativeKeyChange& change = (*changes)[i];
        // Equal times may follow each other: 5, 5, 9 passes, while 9, 5 aborts.
        if (i > 0 && (*changes)[i - 1].replacedAt > change.replacedAt)
            std::abort();
        QList<NativeKnownKey> mine;
        for (const NativeKnownKey& record : *all)
            if (record.userId == change.userId)
                mine.append(record);
        const auto newest = NativeKeyDirectory::newestTrusted(mine);
        if (!newest || newest->keyId != change.keyId || newest->confirmed)
            std::abort();
    }

    QStringList users;
    for (const NativeKnownKey& record : *all)
        if (!users.contains(record.userId))
            users.append(record.userId);
    for (const QString& user : std::as_const(users)) {
        // These rows come from the listing made at the start, but the calls read the file as
        // earlier users' sightings and marks left it. An answer may therefore differ from the row,
        // and the check below relies only on the key matching its id.
        for (const NativeKnownKey& record : *all) {
            if (record.userId != user)
                continue;
            const NativeListedKey listed{record.publicKey, record.keyId, record.version};
            (void)waitForTask(directory.lookup(user, listed));
            (void)waitForTask(directory.sealingStanding(user, listed));
            (void)waitForTask(directory.sealingKey(user, record.keyId));
            (void)waitForTask(directory.isOlder(user, record.keyId, record.version));
            const auto trusted = waitForTask(directory.trustedKey(user, record.keyId));
            // A failed read and a successful answer without a key both pass. An id that does not
            // decode compares unequal to any bytes, so a key trusted under it aborts.
            if (trusted && *trusted && E2EEIdentityKey::keyId((*trusted)->bytes) != E2EEBytes::data(record.keyId))
                std::abort(); // a trusted key is always the key its id names
        }
        const auto seen = waitForTask(directory.see(user, fresh, NativeKeySource::list, std::nullopt));
        if (seen) {
            const auto trusted = waitForTask(directory.trustedKey(user, fresh.keyId));
            if (!trusted || !*trusted || (*trusted)->bytes != *E2EEBytes::data(fresh.publicKey))
                std::abort();
        }
        // The change list is not read again, so with two users the same first change is marked and
        // dismissed twice, which also exercises repeated calls.
        if (changes->size() > 0) {
            (void)waitForTask(directory.markVerified(changes->first().userId, changes->first().keyId));
            (void)waitForTask(directory.dismissChange(changes->first().userId, changes->first().keyId));
        }
    }
    return 0;
}
