#include "app/QuirewellSharing.h"

#include "cloud/sharing/NativeShareSheetRequests.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeKeychain.h"
#include "shared_keys/NativeFirstShare.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "support/MemoryKeychain.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

// The application hands the coordinator every sharing part; signed out and without a key, the share
// environment names no account and no key, so a share stops before anything is sent. A first share asks
// for its sheet through the book it was handed, the one the windows' share buttons read, and its calls keep
// their failures in the support log it was handed.
TEST(QuirewellSharing, TheCoordinatorGetsEverySharingPart)
{
    NativeIdentityRequests identities;
    NativeShareSheetRequests shareSheets;
    NativeSupportLog supportLog(nullptr);
    const auto credentials =
        std::make_shared<NativeCloudCredentialStore>(NativeKeychain::make(std::make_shared<MemoryKeychain>()));
    const CloudSharingServices services = QuirewellSharing::services(
        nullptr, nullptr, nullptr, {&identities, &shareSheets, &supportLog, nullptr, credentials});

    EXPECT_TRUE(std::dynamic_pointer_cast<NativeFirstShare>(services.firstShare));
    EXPECT_TRUE(services.sessions);
    EXPECT_TRUE(services.drafts);
    EXPECT_EQ(services.shareSheets, &shareSheets);
    const NativeShareEnvironment& env = services.environment;
    ASSERT_TRUE(env.account && env.accountKey && env.token && env.identity && env.reidentify && env.createKey);
    const auto client = std::dynamic_pointer_cast<NativeCloudAPIClient>(env.api);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->supportLog.lock().get(), &supportLog)
        << "the share calls' failures are kept in the log handed in";
    EXPECT_EQ(env.account(), std::nullopt);
    EXPECT_EQ(env.accountKey(QStringLiteral("user-1")), nullptr);
    EXPECT_EQ(env.createKey().size(), 48);
    EXPECT_NE(env.createKey(), env.createKey());
}
