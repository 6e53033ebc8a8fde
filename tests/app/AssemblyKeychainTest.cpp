// Each assembly reaches the keyring through a keychain of its own, over the keyring its edges give it: another
// assembly in the same process (another launch, or a test's second application) neither reads from its cache
// nor writes to its keyring.

#include "app/QuirewellAccount.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellEncryption.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/MemoryKeychain.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Load = std::expected<std::optional<QString>, NativeCloudError>;

QString sessionKey()
{
    return MemoryKeychain::key(NativeCloudCredentialStore::service(), u"session"_s);
}

// No account call of these assemblies reaches a service.
class AssemblyKeychain : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUIREWELL_API_URL", "http://127.0.0.1:9"); }
    void TearDown() override { qunsetenv("QUIREWELL_API_URL"); }
};

TEST_F(AssemblyKeychain, TwoAssembliesSideBySideKeepTheirOwnKeyringsAndCaches)
{
    // Ada's keyring holds her session, as an earlier launch left it; the other one is empty and synchronises.
    const auto adasKeyring = std::make_shared<MemoryKeychain>();
    adasKeyring->items.insert(sessionKey(), "ada-token");
    const auto otherKeyring = std::make_shared<MemoryKeychain>(true);
    QuirewellAssembly ada({.keyring = adasKeyring});
    QuirewellAssembly other({.keyring = otherKeyring});

    const Load adasFirst = ada.credentials().loadSessionToken();
    const std::optional<QString> othersFirst = other.account().loadSessionToken();
    const bool stored = other.credentials().storeSessionToken(u"bo-token"_s).has_value();
    const Load adasAfter = ada.credentials().loadSessionToken();

    EXPECT_EQ(adasFirst, Load(std::optional(u"ada-token"_s)));
    EXPECT_EQ(othersFirst, std::nullopt) << "read from its own keyring, not from Ada's cache";
    EXPECT_TRUE(stored);
    EXPECT_EQ(adasAfter, Load(std::optional(u"ada-token"_s))) << "the other's sign-in stays in its own cache";
    EXPECT_EQ(adasKeyring->items, (QHash<QString, QByteArray>{{sessionKey(), "ada-token"}}));
    EXPECT_EQ(otherKeyring->items, (QHash<QString, QByteArray>{{sessionKey(), "bo-token"}}));
    EXPECT_EQ(adasKeyring->copies, 1);
    EXPECT_TRUE(other.encryption().controller().keyringCanSynchronize()) << "its encryption keeps copies there too";
}

TEST_F(AssemblyKeychain, ASignInSavedByOneAssemblyIsNotReadByTheNextOverAnotherKeyring)
{
    const auto firstKeyring = std::make_shared<MemoryKeychain>();
    const auto nextKeyring = std::make_shared<MemoryKeychain>();
    {
        QuirewellAssembly first({.keyring = firstKeyring});
        ASSERT_TRUE(first.credentials().storeSessionToken(u"ada-token"_s).has_value());
        ASSERT_EQ(first.account().loadSessionToken(), u"ada-token"_s);
    }

    QuirewellAssembly next({.keyring = nextKeyring});
    const std::optional<QString> token = next.account().loadSessionToken();

    EXPECT_EQ(token, std::nullopt);
    EXPECT_EQ(nextKeyring->copies, 1) << "the next assembly asked its own keyring";
    EXPECT_EQ(firstKeyring->items.value(sessionKey()), "ada-token");
}

} // namespace
