// The kept identity of the last session: a private file without secrets, due for a check a day after it
// was fetched, and nothing at all when it cannot be read.
#include "service/NativeAccountIdentityStore.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What kept() gives, an unexpected failure as a marker the comparisons never match.
std::optional<NativeSignedInAccount> keptOf(NativeAccountIdentityStore& store)
{
    const auto kept = store.kept();
    // kept() wraps an optional in a result, so nothing kept and a failed read are different
    // answers. The marker is not empty and its user id differs from writer's, so both kinds of
    // comparison fail on it.
    return kept ? *kept : std::optional<NativeSignedInAccount>(NativeSignedInAccount{u"<failed>"_s, {}, {}});
}

const NativeSignedInAccount writer{u"user-1"_s, u"ada@example.org"_s, u"Ada Writer"_s};

class IdentityStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<NativeAccountIdentityStore> makeStore()
    {
        return std::make_unique<NativeAccountIdentityStore>(m_path, m_api, [this] { return m_clock.now(); });
    }

    QTemporaryDir m_folder;
    // The data folder does not exist yet, so the first keep() has to create it. Must follow
    // m_folder, which its initializer uses.
    QString m_path = m_folder.filePath(u"data/account.json"_s);
    ManualClock m_clock;
    std::shared_ptr<ManualAccessAPI> m_api = std::make_shared<ManualAccessAPI>();
};

TEST_F(IdentityStoreTest, AFetchedIdentityIsKeptPrivatelyAndDueADayLater)
{
    auto store = makeStore();
    m_api->identity.answer(writer);

    const auto fetched = waitForTask(store->identity(u"secret-token"_s));
    store->keep(*fetched);

    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(*fetched, writer);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("secret-token"));
    // QJsonObject gives its keys sorted, so this list is alphabetical; a field added to the file
    // has to be added here as well.
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object().keys(),
              (QStringList{u"email"_s, u"fetchedAt"_s, u"name"_s, u"userId"_s}));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(file.permissions() & others);

    // A later launch reads it back, due exactly 24 hours after the fetch.
    auto later = makeStore();
    EXPECT_EQ(keptOf(*later), std::optional<NativeSignedInAccount>(writer));
    // 86,399 s after the fetch the identity is not due, one second later it is: the limit itself
    // belongs to the due side.
    m_clock.advance(24 * 60 * 60 - 1);
    EXPECT_FALSE(later->isDueForRefresh());
    m_clock.advance(1);
    EXPECT_TRUE(later->isDueForRefresh());

    // Clears the file and what this store answers from; with nothing kept there is nothing to be
    // due.
    later->forget();
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_FALSE(later->isDueForRefresh());
    EXPECT_EQ(keptOf(*makeStore()), std::optional<NativeSignedInAccount>());
}

TEST_F(IdentityStoreTest, AnUnreadableFileKeepsNothing)
{
    // An empty file, text that isn't JSON, an array in place of the object, an object without a
    // user id and one whose user id is a number.
    const QByteArray contents[] = {"", "not json", "[]", R"({"email":"a@b.c","name":"A"})", R"({"userId":7})"};
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.toStdString());
        // QFile::open() creates a file but not its folder.
        QDir().mkpath(m_folder.filePath(u"data"_s));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        auto store = makeStore();

        EXPECT_EQ(keptOf(*store), std::optional<NativeSignedInAccount>());
        EXPECT_FALSE(store->isDueForRefresh());
    }
}

TEST_F(IdentityStoreTest, AnIdentityWithoutATimeIsCheckedAtOnce)
{
    QDir().mkpath(m_folder.filePath(u"data"_s));
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Whole but for fetchedAt: the identity is still used, and its unknown age counts as due
    // instead of as just fetched.
    file.write(R"({"userId":"user-1","email":"ada@example.org","name":"Ada Writer"})");
    file.close();

    auto store = makeStore();

    EXPECT_EQ(keptOf(*store), std::optional<NativeSignedInAccount>(writer));
    EXPECT_TRUE(store->isDueForRefresh());
}

} // namespace
