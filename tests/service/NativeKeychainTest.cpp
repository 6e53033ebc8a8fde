/*
 * Runs the caching keychain, and the session token store built on it, mostly against an in-memory
 * backend whose counters and forced statuses show when the keyring was really asked. Reads fill a
 * cache kept per service and account; a successful write or delete replaces the entry and a failed
 * one leaves it alone. The token store trims and checks a token before anything is written. Two
 * tests define small backends of their own, to return odd results or to hold an answer back.
 */
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"

#include "document/ScreenplayDocumentServices.h"
#include "platform/QtPrinters.h"
#include "platform/SecurityKeychain.h"
#include "support/MemoryKeychain.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Read = std::expected<std::optional<QByteArray>, NativeCloudError>;
using Load = std::expected<std::optional<QString>, NativeCloudError>;

const QString service = QStringLiteral("com.quirewellapp.desktop.secure.v2.tests");
const QString account = QStringLiteral("session");

// Callers get one message per operation, not the backend's status: authFailed and a success
// without data both end as readMessage.
const NativeCloudError readMessage =
    NativeCloudError::credential(QStringLiteral("Could not read Quirewell's saved sign-in from the system keyring."));
const NativeCloudError saveMessage =
    NativeCloudError::credential(QStringLiteral("Could not save Quirewell's sign-in in the system keyring."));
const NativeCloudError removeMessage =
    NativeCloudError::credential(QStringLiteral("Could not remove Quirewell's sign-in from the system keyring."));
const NativeCloudError invalidToken =
    NativeCloudError::credential(QStringLiteral("The server returned an invalid session credential."));

// The members are built in declaration order, so memory has to come before keychain and keychain
// before store. GoogleTest makes a new fixture for each test, which starts every count and cache
// afresh. Holding memory here as well lets a test force statuses and count calls behind the
// keychain's back.
class KeychainTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryKeychain> memory = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(memory);
    NativeCloudCredentialStore store{keychain};
};

} // namespace

TEST_F(KeychainTest, cachesAbsenceAndAnswersLaterReadsFromMemory)
{
    const auto first = keychain->read(service, account);
    const auto second = keychain->read(service, account);

    ASSERT_TRUE(first.has_value());
    // The outer expected tells whether the read worked, the inner optional whether an item exists.
    // Here the read worked and found nothing.
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(second, first);
    EXPECT_EQ(memory->copies, 1);
    EXPECT_EQ(keychain->cachedEntry(service, account)->kind, NativeKeychain::EntryKind::absent);
}

TEST_F(KeychainTest, aRefusalIsCachedUntilAWriteReplacesIt)
{
    memory->copyStatus = NativeKeychainBackend::authFailed;

    const auto first = keychain->read(service, account);
    const auto second = keychain->read(service, account);
    // From here on the backend would answer normally, so the refusal is no longer forced from
    // below.
    memory->copyStatus.reset();
    ASSERT_TRUE(keychain->write("abc", service, account, false).has_value());
    const auto afterWrite = keychain->read(service, account);

    EXPECT_EQ(first, std::unexpected(readMessage));
    EXPECT_EQ(second, std::unexpected(readMessage));
    EXPECT_EQ(afterWrite, Read(std::optional(QByteArray("abc"))));
    // Only the first read reached the backend. The second got the cached refusal, and the third
    // got the entry that the write left behind.
    EXPECT_EQ(memory->copies, 1);
}

TEST_F(KeychainTest, aSuccessWithoutDataCountsAsRefused)
{
    // Reports success but hands over no bytes. Taken as absence, this would tell the caller that
    // no item exists when the keyring merely failed to deliver one.
    struct NoData final : NativeKeychainBackend {
        bool canSynchronize() const override { return false; }
        std::pair<Status, std::optional<QByteArray>> copy(const QString&, const QString&) override
        {
            return {success, {}};
        }
        Status write(const QByteArray&, const QString&, const QString&, bool) override { return success; }
        Status remove(const QString&, const QString&) override { return success; }
    };
    const auto noData = NativeKeychain::make(std::make_shared<NoData>());

    EXPECT_EQ(noData->read(service, account), std::unexpected(readMessage));
    EXPECT_EQ(noData->cachedEntry(service, account),
              (NativeKeychain::Entry{NativeKeychain::EntryKind::refused, {}, 0}));
}

TEST_F(KeychainTest, failedWritesAndDeletesKeepTheCachedEntry)
{
    // Gives the cache a present entry, so that the failures below have something they could
    // wrongly replace.
    ASSERT_TRUE(keychain->write("old", service, account, false).has_value());
    memory->writeStatus = NativeKeychainBackend::authFailed;
    memory->removeStatus = NativeKeychainBackend::authFailed;

    EXPECT_EQ(keychain->write("new", service, account, false), std::unexpected(saveMessage));
    EXPECT_EQ(keychain->remove(service, account), std::unexpected(removeMessage));

    EXPECT_EQ(keychain->read(service, account), Read(std::optional(QByteArray("old"))));
    // The first write filled the cache by itself, so "old" comes back without a single copy. Had
    // the failed write cached "new", reads would return a value the keyring never took.
    EXPECT_EQ(memory->copies, 0);
}

TEST_F(KeychainTest, deletingAMissingItemSucceedsAndCachesAbsence)
{
    // Nothing was stored, yet this succeeds, because the wanted state, no item, already holds. The
    // absence it caches then answers the read below without a copy.
    EXPECT_TRUE(keychain->remove(service, account).has_value());

    EXPECT_EQ(keychain->cachedEntry(service, account)->kind, NativeKeychain::EntryKind::absent);
    EXPECT_EQ(keychain->read(service, account), Read(std::optional<QByteArray>()));
    EXPECT_EQ(memory->copies, 0);
}

TEST_F(KeychainTest, aSynchronizableWriteIsRefusedWithoutTouchingAnything)
{
    ASSERT_TRUE(keychain->write("kept", service, account, false).has_value());

    EXPECT_EQ(keychain->write("synced", service, account, true), std::unexpected(saveMessage));

    // Backend and cache are both checked, since a refusal that changed just one of them would
    // leave the two disagreeing.
    EXPECT_EQ(memory->items.value(MemoryKeychain::key(service, account)), QByteArray("kept"));
    EXPECT_EQ(keychain->read(service, account), Read(std::optional(QByteArray("kept"))));
}

TEST_F(KeychainTest, theSystemKeyringRefusesSynchronizableItemsBeforeAskingTheKeyring)
{
    // This is the system backend, not the in-memory one, so the test keeps to canSynchronize and
    // to a synchronizable write, which is turned down with missingEntitlement.
    SecurityKeychain system;

    EXPECT_FALSE(system.canSynchronize());
    EXPECT_FALSE(NativeKeychain::make(std::make_shared<SecurityKeychain>())->canSynchronize());
    EXPECT_EQ(system.write("x", service, account, true), NativeKeychainBackend::missingEntitlement);
}

TEST_F(KeychainTest, prefetchReadsOnlyWhatIsNotCachedAndThenCallsBack)
{
    // Put straight into the backend, so that the keychain has no entry for "b" yet.
    memory->items.insert(MemoryKeychain::key(service, QStringLiteral("b")), "bee");
    ASSERT_TRUE(keychain->read(service, QStringLiteral("a")).has_value());
    QSemaphore done;

    keychain->prefetch(service, {QStringLiteral("a"), QStringLiteral("b")}, [&done] { done.release(); });
    // The callback holds done by reference and may run on another thread, so the test waits for it
    // before it looks at the count or leaves the scope.
    done.acquire();
    keychain->prefetch(service, {QStringLiteral("a"), QStringLiteral("b")}, [&done] { done.release(); });
    done.acquire();

    // One copy for the read of "a", whose absence is cached, and one for "b" in the first
    // prefetch. The second prefetch finds both cached, copies nothing and still calls back.
    EXPECT_EQ(memory->copies, 2);
    EXPECT_EQ(keychain->read(service, QStringLiteral("b")), Read(std::optional(QByteArray("bee"))));
    EXPECT_EQ(memory->copies, 2);
}

TEST(NativeKeychainPrefetch, aPrefetchKeepsItsKeychainAfterItsOwnerLetsGo)
{
    // The keyring answers only once the owner has let its keychain go.
    struct Gated final : NativeKeychainBackend {
        bool canSynchronize() const override { return false; }
        std::pair<Status, std::optional<QByteArray>> copy(const QString&, const QString&) override
        {
            // Holds the prefetch inside the backend until the test releases open. Prefetch
            // therefore has to return before its copy is done; one that read on the calling thread
            // would block here and never reach the release.
            open.acquire();
            return {success, QByteArray("ay")};
        }
        Status write(const QByteArray&, const QString&, const QString&, bool) override { return success; }
        Status remove(const QString&, const QString&) override { return success; }
        QSemaphore open;
    };
    const auto gated = std::make_shared<Gated>();
    std::shared_ptr<NativeKeychain> owned = NativeKeychain::make(gated);
    // A weak pointer, because a strong one in the test or its callback would itself keep the
    // keychain alive and prove nothing.
    const std::weak_ptr<NativeKeychain> held = owned;
    QSemaphore done;
    std::optional<NativeKeychain::Entry> cached;

    owned->prefetch(service, {QStringLiteral("a")}, [&] {
        // If the prefetch did not hold the keychain, lock would give null, cached would stay empty
        // and the final check would fail.
        if (const std::shared_ptr<NativeKeychain> keychain = held.lock())
            cached = keychain->cachedEntry(service, QStringLiteral("a"));
        done.release();
    });
    // The order matters: the owner lets go first and the backend answers after that, so the entry
    // is stored while only the prefetch can be holding the keychain.
    owned.reset();
    gated->open.release();
    // Makes sure the callback has finished writing cached before it is read, and before the locals
    // it refers to go away.
    done.acquire();

    EXPECT_EQ(cached, (NativeKeychain::Entry{NativeKeychain::EntryKind::present, "ay", 0}));
}

TEST(NativeKeychainCache, twoKeychainsOverOneKeyringKeepTheirOwnEntries)
{
    const auto memory = std::make_shared<MemoryKeychain>();
    const auto first = NativeKeychain::make(memory);
    const auto second = NativeKeychain::make(memory);

    ASSERT_TRUE(first->write("abc", service, account, false).has_value());

    EXPECT_TRUE(first->cachedEntry(service, account));
    // The cache belongs to the keychain object, not to the backend, so the second keychain knows
    // nothing of the write until it reads for itself. That read is the one copy counted below.
    EXPECT_EQ(second->cachedEntry(service, account), std::nullopt);
    EXPECT_EQ(second->read(service, account), Read(std::optional(QByteArray("abc"))));
    EXPECT_EQ(memory->copies, 1);
}

TEST_F(KeychainTest, storesTheTrimmedTokenAndReadsItFromTheCache)
{
    ASSERT_TRUE(store.storeSessionToken(QStringLiteral("  first\n")).has_value());
    ASSERT_TRUE(store.storeSessionToken(QStringLiteral("\tsecond \r\n")).has_value());

    EXPECT_EQ(store.loadSessionToken(), Load(std::optional(QStringLiteral("second"))));
    // The second store replaces the first item instead of adding another.
    EXPECT_EQ(memory->items.size(), 1);
    // The store files the token under its own service name, but under the same account, "session",
    // as the constant used here.
    EXPECT_EQ(memory->items.value(MemoryKeychain::key(NativeCloudCredentialStore::service(), account)),
              QByteArray("second"));
    EXPECT_EQ(memory->copies, 0);
}

TEST_F(KeychainTest, refusesTokensThatCannotTravelInAHeaderAndKeepsTheOldOne)
{
    ASSERT_TRUE(store.storeSessionToken(QStringLiteral("earlier")).has_value());
    struct Case {
        const char* name;
        QString token;
        bool stored;
    };
    // The limit of 8192 bytes applies after trimming: a space, 8192 letters and a line feed pass.
    // Line breaks are fine at the ends, where they are trimmed, but not inside. Letters beyond
    // ASCII pass, while control characters and a lone surrogate, which has no valid UTF-8 form, do
    // not. The DEL literal is split in two because \x takes every hex digit that follows and would
    // swallow "def".
    const std::vector<Case> cases = {
        {"8192 bytes", QString(8192, u'a'), true},
        {"8193 bytes", QString(8193, u'a'), false},
        {"8192 bytes after trimming", QStringLiteral(" ") + QString(8192, u'a') + QStringLiteral("\n"), true},
        {"spaces and line breaks only", QStringLiteral(" \r\n\t "), false},
        {"empty", QString(), false},
        {"inner LF", QStringLiteral("abc\ndef"), false},
        {"inner CR", QStringLiteral("abc\rdef"), false},
        {"inner NUL", QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), false},
        {"inner DEL",
         QStringLiteral("abc\x7f"
                        "def"),
         false},
        {"inner C1 control", QStringLiteral("abc") + QChar(0x85) + QStringLiteral("def"), false},
        {"lone surrogate", QStringLiteral("abc") + QChar(0xD800), false},
        {"letters beyond ASCII", QStringLiteral("tökén"), true},
    };

    for (const Case& c : cases) {
        // Stored anew in each round, since a case that was accepted, such as the 8192 letters,
        // would otherwise be the token that the next refusal has to keep.
        ASSERT_TRUE(store.storeSessionToken(QStringLiteral("earlier")).has_value());
        // Taken after the store above, so that a difference can only come from the token under
        // test.
        const int writes = memory->writes;

        const auto stored = store.storeSessionToken(c.token);

        EXPECT_EQ(stored.has_value(), c.stored) << c.name;
        if (!c.stored) {
            EXPECT_EQ(stored.error(), invalidToken) << c.name;
            // An unchanged count shows that the token was refused before the backend was asked.
            EXPECT_EQ(memory->writes, writes) << c.name;
            EXPECT_EQ(store.loadSessionToken(), Load(std::optional(QStringLiteral("earlier")))) << c.name;
        }
    }
}

TEST_F(KeychainTest, loadingReportsMissingAndBrokenItems)
{
    const QString key = MemoryKeychain::key(NativeCloudCredentialStore::service(), account);

    const auto missing = store.loadSessionToken();
    // A new run: its keychain has read nothing yet.
    NativeCloudCredentialStore nextRun(NativeKeychain::make(memory));
    // These two bytes are never valid UTF-8, so the keyring read succeeds and turning the bytes
    // into a token fails. The first store would not notice them, as its keychain has already
    // cached the absence.
    memory->items.insert(key, QByteArray("\xff\xfe"));
    const auto broken = nextRun.loadSessionToken();
    // An item that can't be decoded can still be deleted, after which loading reports a missing
    // token and no longer an error.
    ASSERT_TRUE(nextRun.deleteSessionToken().has_value());
    const auto deleted = nextRun.loadSessionToken();

    EXPECT_EQ(missing, Load(std::optional<QString>()));
    EXPECT_EQ(broken,
              std::unexpected(NativeCloudError::credential(
                  QStringLiteral("Could not read the Quirewell session from the system keyring."))));
    EXPECT_EQ(deleted, Load(std::optional<QString>()));
    EXPECT_FALSE(memory->items.contains(key));
}

TEST(NativeCloudCredentialStoreService, namesTheItemByEnvironment)
{
    const QString base = QStringLiteral("com.quirewellapp.desktop.secure.v2");

    // Only the exact lower-case word adds its suffix; "Development", "production" and no
    // environment all give the base name.
    EXPECT_EQ(
        NativeCloudCredentialStore::serviceFor(false, BuildEnvironmentWord::fromText(QStringLiteral("development"))),
        base + QStringLiteral(".development"));
    EXPECT_EQ(
        NativeCloudCredentialStore::serviceFor(false, BuildEnvironmentWord::fromText(QStringLiteral("Development"))),
        base);
    EXPECT_EQ(
        NativeCloudCredentialStore::serviceFor(false, BuildEnvironmentWord::fromText(QStringLiteral("production"))),
        base);
    EXPECT_EQ(NativeCloudCredentialStore::serviceFor(false, std::nullopt), base);
    // The first argument wins over the environment: with true, Development still gives the
    // ".tests" name.
    EXPECT_EQ(NativeCloudCredentialStore::serviceFor(true, BuildEnvironment::Development),
              base + QStringLiteral(".tests"));
}

TEST_F(KeychainTest, tagsMainThreadKeyringCallsButNotCacheHits)
{
    // The keychain gets a plain pointer to the watch. Declared first, the watch is destroyed last
    // and so outlives the keychain.
    struct Watch final : MainOperationWatch {
        void during(QLatin1StringView operation, const std::function<void()>& work) override
        {
            operations.append(QString(operation));
            // The keyring call itself happens inside work, so a watch that only took notes would
            // suppress it.
            work();
        }
        QStringList operations;
    } watch;
    const auto watched = NativeKeychain::make(memory, &watch);

    (void)watched->read(service, account);
    (void)watched->read(service, account);
    (void)watched->write("x", service, account, false);
    (void)watched->remove(service, account);
    std::unique_ptr<QThread> elsewhere(
        QThread::create([&watched] { (void)watched->write("y", service, account, false); }));
    elsewhere->start();
    // Joins the thread, so that its write is finished before the counts are read.
    elsewhere->wait();

    // Three tags, for the first read, the write and the remove. The second read was a cache hit,
    // and the write on the other thread is not tagged, though the count of two writes shows that
    // it reached the backend.
    EXPECT_EQ(watch.operations, QStringList(3, QStringLiteral("keychain")));
    EXPECT_EQ(memory->writes, 2);
}
