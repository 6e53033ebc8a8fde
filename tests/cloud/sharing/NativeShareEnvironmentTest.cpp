// The production share environment over fakes of the service and the keyring.
#include "cloud/sharing/NativeShareEnvironment.h"

#include "crypto/E2EEAccountKey.h"
#include "service/NativeCloudCredentialStore.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeReidentificationAPI.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A keyring holding one token that the test can clear. Storing and deleting report success without
// changing it.
class FakeCredentials final : public NativeCloudCredentialStoring {
public:
    std::expected<std::optional<QString>, NativeCloudError> loadSessionToken() override { return token; }
    std::expected<void, NativeCloudError> storeSessionToken(const QString&) override { return {}; }
    std::expected<void, NativeCloudError> deleteSessionToken() override { return {}; }
    std::optional<QString> token = u"tok"_s;
};

// The service side of giving a script a new id: it hands out one stored script or none, and notes
// each move it is asked for.
class FakeDocuments final : public NativeReidentificationAPI {
public:
    QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString) const override
    {
        co_return QStringList{};
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString, QString) const override
    {
        // A missing script is a successful answer holding an empty optional, not an error.
        if (!stored)
            co_return std::optional<NativeStoredCloudDocument>();
        // The 4 is the stored revision, which reidentify() has to pass on as the base of the move.
        co_return std::optional<NativeStoredCloudDocument>(
            NativeStoredCloudDocument::plaintext(R"({"id":"script-1","meta":{"title":"Pilot"},"elements":[]})", 4));
    }
    QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
    moveDocument(QString formerID, QString newID, qint64 baseRevision, NativeSealedDocument, QString) const override
    {
        // Noted whatever the outcome, so refused tries count too. The last value is 0 because the
        // call carries no new revision.
        moves.append({formerID, newID, baseRevision, 0});
        co_return outcome;
    }
    bool stored = true;
    NativeReidentificationOutcome outcome = NativeReidentificationOutcome::moved;
    mutable QList<NativeDocumentReidentification::Move> moves;
};

// Builds the real environment from sources the test controls.
struct EnvironmentTest : testing::Test {
    NativeShareEnvironment make()
    {
        NativeShareEnvironment::Sources sources;
        sources.signedInUser = [] { return std::optional<QString>(u"user-1"_s); };
        sources.email = [] { return std::optional<QString>(u"writer@example.com"_s); };
        // Reads the fixture's member when asked, not when the environment is made. A test can
        // change the key or its user later, but the fixture has to outlive the environment.
        sources.unlockedKey = [this] { return key; };
        sources.keyUserId = [this] { return keyUser; };
        // The test holds on to the same object, so clearing the token there is seen through the
        // environment.
        sources.credentials = credentials;
        sources.documents = documents;
        // A fixed id lets the tests compare whole moves.
        sources.newID = [] { return u"0a0b0c0d-0000-4000-8000-000000000001"_s; };
        return NativeShareEnvironment::make(std::move(sources));
    }

    std::shared_ptr<const E2EEAccountKey> key =
        std::make_shared<E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, '\x07')));
    std::optional<QString> keyUser = u"user-1"_s;
    std::shared_ptr<FakeCredentials> credentials = std::make_shared<FakeCredentials>();
    std::shared_ptr<FakeDocuments> documents = std::make_shared<FakeDocuments>();
};

TEST_F(EnvironmentTest, TheAccountKeyOfAnotherUserIsNeverHandedOut)
{
    const NativeShareEnvironment env = make();
    // Compares pointers, so the very key object from the source has to come back.
    EXPECT_EQ(env.accountKey(u"user-1"_s), key);
    keyUser = u"user-2"_s;
    EXPECT_EQ(env.accountKey(u"user-1"_s), nullptr);
    // A key whose user is not known is treated like the key of somebody else: nothing is handed
    // out.
    keyUser.reset();
    EXPECT_EQ(env.accountKey(u"user-1"_s), nullptr);
    EXPECT_EQ(env.account(), (NativeShareEnvironment::Account{u"user-1"_s, u"writer@example.com"_s}));
}

TEST_F(EnvironmentTest, WithoutAStoredTokenTheTokenFailsSignedOut)
{
    credentials->token.reset();
    const auto token = waitForTask(make().token());
    // Stops here on success, because error() may only be read when the result holds one.
    ASSERT_FALSE(token);
    // Gives null for an error of another type, which the next check catches before the pointer is
    // used.
    const auto* error = token.error().as<NativeSharedSyncError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), NativeSharedSyncError::Kind::signedOut);
}

TEST_F(EnvironmentTest, ReidentifyMovesOnceOrGivesNothing)
{
    const NativeShareEnvironment env = make();
    const auto moved = waitForTask(env.reidentify(u"script-1"_s, u"user-1"_s, key));
    // Two layers are checked: the call succeeded, and it has a move to report.
    ASSERT_TRUE(moved && *moved);
    // The script moved from revision 4 to 5. The fake noted 0 in that place, so the 5 is filled in
    // by reidentify().
    EXPECT_EQ(**moved,
              (NativeDocumentReidentification::Move{u"script-1"_s, u"0a0b0c0d-0000-4000-8000-000000000001"_s, 4, 5}));

    documents->moves.clear();
    documents->stored = false;
    const auto gone = waitForTask(env.reidentify(u"script-1"_s, u"user-1"_s, key));
    // The script being gone is no failure: the call succeeds and the move inside is empty.
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone);
    EXPECT_TRUE(documents->moves.isEmpty()) << "nothing to move, nothing asked";

    documents->stored = true;
    documents->outcome = NativeReidentificationOutcome::conflict;
    const auto conflicted = waitForTask(env.reidentify(u"script-1"_s, u"user-1"_s, key));
    ASSERT_TRUE(conflicted);
    EXPECT_FALSE(*conflicted);
    // A conflict is tried three times before giving up. The list was cleared above and the run
    // without a stored script added nothing, so all three belong to this call.
    ASSERT_EQ(documents->moves.size(), 3);
    for (const auto& move : documents->moves)
        EXPECT_EQ(move.newID, u"0a0b0c0d-0000-4000-8000-000000000001"_s);
}

TEST_F(EnvironmentTest, CreateKeyGivesFortyEightFreshBytes)
{
    const NativeShareEnvironment env = make();
    const QByteArray first = env.createKey();
    // The size is fixed at 48 bytes, and a second call has to give different ones, so that no two
    // scripts get the same key.
    EXPECT_EQ(first.size(), 48);
    EXPECT_NE(first, env.createKey());
}

} // namespace
