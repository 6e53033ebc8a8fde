/*
 * Builds key directories around a store and a clock, and answers key questions with fixed results
 * that do not depend on the user id or key given. Standings come back as invalid, single keys as
 * absent, the list of changes as empty and age judgements as no.
 */
#include "crypto/shared/keys/NativeKeyDirectory.h"

#include "shared/store/NativeKnownKeyStore.h"

// An empty `now` is replaced by the current UTC time, so m_now can be called however the directory
// was built.
NativeKeyDirectory::NativeKeyDirectory(std::shared_ptr<NativeKnownKeyStore> store, Now now)
    : m_store(std::move(store)), m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); }))
{
}

// Each call makes a new directory over the given store; a caller that wants to go on using one
// instance must keep the pointer.
std::shared_ptr<NativeKeyDirectory> NativeKeyDirectory::shared(const QString&, std::shared_ptr<NativeKnownKeyStore> store)
{
    return std::make_shared<NativeKeyDirectory>(std::move(store));
}

// These tasks await nothing before they answer. Their parameters come by value, so the coroutine
// owns its copies and does not refer to the caller's strings.
auto NativeKeyDirectory::lookup(QString, NativeListedKey) -> Task<NativeKeyStanding> { co_return NativeKeyStanding::invalid; }
auto NativeKeyDirectory::sealingStanding(QString, NativeListedKey) -> Task<NativeSealingStanding> { co_return NativeSealingStanding::invalid; }
auto NativeKeyDirectory::sealingKey(QString, QString) -> Task<std::optional<QByteArray>> { co_return std::nullopt; }
auto NativeKeyDirectory::trustedKey(QString, QString) -> Task<std::optional<QByteArray>> { co_return std::nullopt; }
auto NativeKeyDirectory::isOlder(QString, QString, qint64) -> Task<NativeOlderJudgement> { co_return NativeOlderJudgement::no; }
auto NativeKeyDirectory::keyChanges() -> Task<QList<NativeKeyChange>> { co_return QList<NativeKeyChange>(); }
auto NativeKeyDirectory::see(QString, NativeListedKey, NativeKeySource, std::optional<QString>) -> Task<NativeKeyStanding> { co_return NativeKeyStanding::invalid; }
auto NativeKeyDirectory::markVerified(QString, QString) -> Task<void> { co_return {}; }
auto NativeKeyDirectory::dismissChange(QString, QString) -> Task<void> { co_return {}; }

bool NativeKeyDirectory::acceptsUserId(const QString&) { return false; }
std::optional<NativeKeyDirectory::CheckedKey> NativeKeyDirectory::checked(const QString&, const QString&) { return std::nullopt; }
std::optional<QString> NativeKeyDirectory::canonicalKeyId(const QString&) { return std::nullopt; }
NativeKeyStanding NativeKeyDirectory::standing(const CheckedKey&, const QList<NativeKnownKey>&) { return NativeKeyStanding::invalid; }
std::optional<NativeKnownKey> NativeKeyDirectory::newestTrusted(const QList<NativeKnownKey>&) { return std::nullopt; }
NativeOlderJudgement NativeKeyDirectory::older(const QList<NativeKnownKey>&, const QString&, qint64) { return NativeOlderJudgement::no; }
// The 1 is the value side of the expected, so the caller sees a rank and not a store error.
std::expected<qint64, NativeSharedStoreError> NativeKeyDirectory::rankAbove(const QList<NativeKnownKey>&, const QString&) { return 1; }
void NativeKeyDirectory::put(const NativeKnownKey&, QList<NativeKnownKey>&) {}
qint64 NativeKeyDirectory::milliseconds(double) { return 0; }
