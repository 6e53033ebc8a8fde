/*
 * Builds a history of seen, replaced, verified and dismissed keys in a real key directory, then
 * asks NativeKeyChangeModel which members of a list count as reset or verified. SetUp writes the
 * history through see, which also records each member's latest key for building the list. The
 * tests then query the full list, an empty one, and one whose stored rows have been damaged on
 * disk.
 */
#include "shared_keys/NativeKeyChangeModel.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The id is computed from a real public key, so the two belong together as they would in a served
// member list.
NativeListedKey freshKey(qint64 version)
{
    const QByteArray publicKey = E2EEX25519::privateKey(E2EERandom::bytes(32))->publicKey();
    return {E2EEBytes::base64URL(publicKey), E2EEBytes::base64URL(E2EEIdentityKey::keyId(publicKey)), version};
}

NativeSharedMember joined(const QString& userId, std::optional<NativeListedKey> key)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = userId;
    member.email = userId + QStringLiteral("@example.com");
    member.identityKey = std::move(key);
    return {member};
}

// The writer "me" and the members of one script, whose keys a real key directory on a file store in a
// temporary folder has met.
class KeyChangeStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaced keys: Ben, Dan (listed without a key), Eve (only invited), Hal (dismissed), and the writer.
        for (const char* who : {"ben", "dan", "eve", "hal", "me"}) {
            // Two different keys for the same person, versions 1 and 2, are what makes the
            // directory regard the key as replaced.
            see(who, 1);
            see(who, 2);
        }
        ASSERT_TRUE(waitForTask(directory->dismissChange(QStringLiteral("hal"), keys["hal"].keyId)));
        // Verified: Cleo's only key; Gus's first key, before he replaced it.
        see("cleo", 1);
        ASSERT_TRUE(waitForTask(directory->markVerified(QStringLiteral("cleo"), keys["cleo"].keyId)));
        see("gus", 1);
        // Copied before the next see overwrites the entry, because both the verification and the
        // member list below need the first key.
        const NativeListedKey gusFirst = keys["gus"];
        ASSERT_TRUE(waitForTask(directory->markVerified(QStringLiteral("gus"), gusFirst.keyId)));
        see("gus", 2);
        // Trusted, never verified.
        see("fay", 1);

        // Gus is listed with his old, verified key although the directory has since met a newer
        // one; he must still count as reset and not as verified.
        members = {joined(QStringLiteral("me"), keys["me"]),
                   joined(QStringLiteral("ben"), keys["ben"]),
                   joined(QStringLiteral("cleo"), keys["cleo"]),
                   joined(QStringLiteral("dan"), std::nullopt),
                   {NativePendingInvite{QStringLiteral("eve@example.com"), NativeInviteRole::editor, {}}},
                   joined(QStringLiteral("fay"), keys["fay"]),
                   joined(QStringLiteral("gus"), gusFirst),
                   joined(QStringLiteral("hal"), keys["hal"])};
    }

    // The map keeps the latest key for each person, so after two calls keys["ben"] holds version
    // 2.
    void see(const char* who, qint64 version)
    {
        const NativeListedKey key = freshKey(version);
        keys[who] = key;
        ASSERT_TRUE(
            waitForTask(directory->see(QString::fromLatin1(who), key, NativeKeySource::list, QStringLiteral("doc-1"))));
    }

    // Passes "me" as the reader's own id, which is why the writer's replaced key stays out of the
    // answer.
    NativeMemberKeyStates states(const QList<NativeSharedMember>& list)
    {
        return waitForTask(NativeKeyChangeModel::memberKeyStates(list, QStringLiteral("me"), directory));
    }

    QTemporaryDir folder;
    std::shared_ptr<NativeSharedFileStore> store = std::make_shared<NativeSharedFileStore>(folder.path());
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
    QHash<QString, NativeListedKey> keys;
    QList<NativeSharedMember> members;
};

// Hal stays in the reset set although his change was dismissed, and Dan although he is listed
// without a key. Eve is merely invited and "me" is the reader, so both are left out. Fay has one
// unverified key and is in neither set.
TEST_F(KeyChangeStates, ResetAndVerifiedCountOnlyJoinedOthers)
{
    const NativeMemberKeyStates found = states(members);

    EXPECT_EQ(
        found.reset,
        (QSet<QString>{QStringLiteral("ben"), QStringLiteral("dan"), QStringLiteral("gus"), QStringLiteral("hal")}));
    EXPECT_EQ(found.verified, QSet<QString>{QStringLiteral("cleo")});
    EXPECT_EQ(states({}), NativeMemberKeyStates::none());
}

TEST_F(KeyChangeStates, OneMemberWhoseKeysCannotBeReadEmptiesTheWholeAnswer)
{
    // Damage one of Cleo's stored rows: the store then keeps all of Cleo's rows unread.
    QFile file(folder.filePath(QStringLiteral("KnownKeys.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    file.close();
    ASSERT_FALSE(rows.isEmpty());
    // Taking one required field out of Cleo's rows keeps the file valid JSON, so the damage is
    // confined to her.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        if (row.value(QStringLiteral("userId")).toString() == QStringLiteral("cleo")) {
            row.remove(QStringLiteral("publicKey"));
            rows[i] = row;
        }
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    file.close();

    // Ben and the others still have readable replaced keys, yet the answer is empty as a whole
    // instead of leaving out Cleo alone.
    EXPECT_EQ(states(members), NativeMemberKeyStates::none());
    // Index 2 is Cleo. With her off the list the resets are back, which shows that her rows alone
    // had emptied the answer.
    members.removeAt(2);
    EXPECT_FALSE(states(members).reset.isEmpty());
}

} // namespace
