// The keyring copy of the account key, through the keyring cache over in-memory keyrings.
#include "service/encryption/NativeAccountKeyStore.h"
#include "service/NativeKeychain.h"

#include "crypto/E2EERandom.h"
#include "support/MemoryKeychain.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Goes into the expected item names as well as into the store, so a test can find an item in the
// in-memory keyring by the same service name.
const QString accountKeyStoreService = u"com.quirewellapp.desktop.secure.v2.tests"_s;
const QString userId = u"user-7f3a"_s;

// Dereferences without a check because 32 is the length fromRawRepresentation accepts. The bytes
// are random, so two calls give two keys that a comparison can tell apart.
E2EEAccountKey newKey()
{
    return *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32));
}

// The test keeps its own pointer to the keyring under the cache, so it can plant items, set
// statuses and count reads without going through the store. The members build on one another in
// declaration order: the keychain needs the keyring, and the store needs the keychain.
class AccountKeyStoreTest : public ::testing::Test {
protected:
    // Swapping the keyring alone would leave the keychain and store on the old one, so both are
    // rebuilt at once.
    void use(std::shared_ptr<MemoryKeychain> keyring)
    {
        memory = std::move(keyring);
        newRun();
    }
    // A new run over the same keyring: its keychain has read nothing yet.
    void newRun()
    {
        keychain = NativeKeychain::make(memory);
        // The old store was built on the previous keychain and its cache, so it has to be replaced
        // together with it.
        store = NativeAccountKeyStore(keychain, accountKeyStoreService);
    }

    std::shared_ptr<MemoryKeychain> memory = std::make_shared<MemoryKeychain>();
    std::shared_ptr<NativeKeychain> keychain = NativeKeychain::make(memory);
    NativeAccountKeyStore store{keychain, accountKeyStoreService};
};

void expectSameKey(const E2EEAccountKey& a, const E2EEAccountKey& b)
{
    EXPECT_EQ(a.rawRepresentation(), b.rawRepresentation());
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.check(), b.check());
}

} // namespace

TEST_F(AccountKeyStoreTest, StoreThenLoadAnswersFromTheCache)
{
    const E2EEAccountKey key = newKey();

    ASSERT_TRUE(store.store(key, userId, false));
    const auto loaded = store.load(userId);

    // The outer result tells whether the read worked, the inner one whether a key was there.
    ASSERT_TRUE(loaded && *loaded);
    expectSameKey(**loaded, key);
    // Zero reads of the keyring show that storing had already filled the cache.
    EXPECT_EQ(memory->copies, 0);
    // The item is the bare 32 bytes under the user's account name, kept on this computer only.
    EXPECT_EQ(memory->items.value(MemoryKeychain::key(accountKeyStoreService, u"e2ee-account-key.user-7f3a"_s)),
              key.rawRepresentation());
    EXPECT_TRUE(memory->synchronized.isEmpty());
}

TEST_F(AccountKeyStoreTest, EachUserHasTheirOwnItem)
{
    const E2EEAccountKey first = newKey();
    const E2EEAccountKey second = newKey();
    // Mixed case, a dot, a slash and a non-ASCII letter must all reach the account name unchanged.
    const QString otherUser = u"Other.User/ü"_s;

    ASSERT_TRUE(store.store(first, userId, false));
    ASSERT_TRUE(store.store(second, otherUser, false));

    expectSameKey(**store.load(userId), first);
    expectSameKey(**store.load(otherUser), second);
    EXPECT_TRUE(
        memory->items.contains(MemoryKeychain::key(accountKeyStoreService, u"e2ee-account-key.Other.User/ü"_s)));
    const auto nobody = store.load(u"nobody"_s);
    ASSERT_TRUE(nobody);
    EXPECT_FALSE(*nobody);
    // Both stored users were answered from the cache, so the single read is the one for the
    // unknown user.
    EXPECT_EQ(memory->copies, 1);
}

TEST_F(AccountKeyStoreTest, BytesThatAreNoAccountKeyLoadAsNothing)
{
    // No key at all, one byte either side of 32, and a clearly longer value.
    for (const qsizetype length : {0, 31, 33, 48}) {
        // Without a new run, the result cached in the previous pass could answer instead of the
        // bytes planted next.
        newRun();
        memory->items.insert(MemoryKeychain::key(accountKeyStoreService, NativeAccountKeyStore::account(userId)),
                             QByteArray(length, 'k'));

        const auto loaded = store.load(userId);

        ASSERT_TRUE(loaded) << length;
        EXPECT_FALSE(*loaded) << length;
    }
}

TEST_F(AccountKeyStoreTest, ARefusedReadPassesOn)
{
    // Nothing has been stored or read yet, so the load cannot be answered from the cache and has
    // to meet this status.
    memory->copyStatus = NativeKeychainBackend::interactionNotAllowed;

    const auto loaded = store.load(userId);

    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(),
              NativeCloudError::credential(u"Could not read Quirewell's saved sign-in from the system keyring."_s));
}

TEST_F(AccountKeyStoreTest, FailedStoresSayWhereAndLeaveTheCacheAsItWas)
{
    const E2EEAccountKey kept = newKey();
    ASSERT_TRUE(store.store(kept, userId, false));
    // Taken after the good store and compared again after both failures, to show that neither
    // touched the cache.
    const auto entry = keychain->cachedEntry(accountKeyStoreService, NativeAccountKeyStore::account(userId));

    // This keyring cannot synchronise, as in a build without the entitlements.
    EXPECT_EQ(store.store(newKey(), userId, true).error(),
              NativeCloudError::credential(u"Quirewell couldn't save your key in iCloud Keychain."_s));
    // Set after the synchronised attempt, so that one fails for lack of synchronising and the next
    // one for the refused write.
    memory->writeStatus = NativeKeychainBackend::authFailed;
    EXPECT_EQ(store.store(newKey(), userId, false).error(),
              NativeCloudError::credential(u"Quirewell couldn't save your key in this computer's keychain."_s));

    EXPECT_EQ(keychain->cachedEntry(accountKeyStoreService, NativeAccountKeyStore::account(userId)), entry);
    expectSameKey(**store.load(userId), kept);
}

TEST_F(AccountKeyStoreTest, ASynchronisingKeyringTakesTheSynchronizableItem)
{
    use(std::make_shared<MemoryKeychain>(true));
    const E2EEAccountKey key = newKey();

    ASSERT_TRUE(store.store(key, userId, true));

    EXPECT_TRUE(memory->synchronized.contains(
        MemoryKeychain::key(accountKeyStoreService, NativeAccountKeyStore::account(userId))));
    // Empties the cache, so the key has to be found in the keyring as a synchronised item.
    newRun();
    expectSameKey(**store.load(userId), key);
    // Storing the same key again for this computer only must also take away the synchronised item.
    ASSERT_TRUE(store.store(key, userId, false));
    EXPECT_TRUE(memory->synchronized.isEmpty());
}
