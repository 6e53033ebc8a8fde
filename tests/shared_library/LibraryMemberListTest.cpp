/*
 * Checks that fetching is shared: one member list per script whose callers join a running fetch,
 * and one key ring per script. Lists supplies a fake service, a key directory and the lists under
 * test, with "me" as the user. Tests about overlap start two tasks, hold them at a gate, open it
 * and then count the calls made.
 */
#include "LibraryTestSupport.h"

#include "shared_library/NativeLibraryKeyrings.h"
#include "shared_library/NativeLibraryMemberList.h"
#include "shared_library/NativeLibraryMemberLists.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "shared_keys/NativeMemberKeyring.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// With withKey set, each call draws a new random key, so two members made for the same user id
// differ. A test that asks about a key later has to keep the member it listed.
NativeSharedMember joined(const QString& userId, NativeSharedRole role, bool withKey = true)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = userId;
    member.email = userId + QStringLiteral("@example.com");
    member.role = role;
    if (withKey) {
        const auto key = *E2EEX25519::privateKey(E2EERandom::bytes(32));
        member.identityKey = NativeListedKey{E2EEBytes::base64URL(key.publicKey()),
                                             E2EEBytes::base64URL(E2EEIdentityKey::keyId(key.publicKey())), 1};
    }
    return {member};
}

// The directory is built on the store and so is declared after it.
struct Lists {
    std::shared_ptr<FakeLibraryAPI> api = std::make_shared<FakeLibraryAPI>();
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
    NativeLibraryMemberLists lists;

    std::shared_ptr<NativeLibraryMemberList> list(const QString& documentId = QStringLiteral("doc"))
    {
        return lists.list(
            documentId, QStringLiteral("me"), api,
            []() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return QStringLiteral("t"); }, directory);
    }

    // Needs a joined member with a listed key, since both are dereferenced. It is true when the
    // lookup succeeds and also finds a key under that id.
    bool trusts(const NativeSharedMember& member)
    {
        const NativeJoinedMember* j = member.joined();
        const auto found = waitForTask(directory->trustedKey(j->userId, j->identityKey->keyId));
        return found && *found;
    }
};

// Stores the result where the test can poll it, because waiting for the first task would keep the
// second from starting. The variable behind into has to outlive the task.
QCoro::Task<void> refreshInto(std::shared_ptr<NativeLibraryMemberList> list,
                              std::optional<NativeLibraryMemberList::Members>& into)
{
    auto refreshing = list->refresh();
    into = co_await refreshing;
}

} // namespace

TEST(LibraryMemberList, CallersDuringAFetchShareItAndTheNextStartsAnother)
{
    Lists world;
    const auto list = world.list();
    world.api->memberLists.insert(QStringLiteral("doc"),
                                  QList<NativeSharedMember>{joined("ada", NativeSharedRole::root)});
    TestGate gate;
    world.api->membersGate = gate.future();
    std::optional<NativeLibraryMemberList::Members> first, second;

    // A QCoro task starts running when it is called, so the first fetch is already under way when
    // the second caller asks.
    auto a = refreshInto(list, first);
    auto b = refreshInto(list, second);
    ASSERT_TRUE(waitUntil([&] { return world.api->memberCalls == 1; }));
    world.api->membersGate.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));

    EXPECT_EQ(world.api->memberCalls, 1);
    ASSERT_TRUE(*first && *second);
    EXPECT_EQ((*second)->size(), 1);
    // Begins after the shared fetch has ended, so it must fetch anew: three refreshes, two
    // fetches.
    waitForTask(list->refresh());
    EXPECT_EQ(list->count(), 2);
    // Asking for the same script again gives the same object, which is what lets separate callers
    // share a fetch.
    EXPECT_EQ(world.list(), list);
}

TEST(LibraryMemberList, AFailedFetchIsForgottenAndKeepsTheLastList)
{
    Lists world;
    const auto list = world.list();
    world.api->memberLists.insert(QStringLiteral("doc"),
                                  QList<NativeSharedMember>{joined("ada", NativeSharedRole::root)});
    ASSERT_TRUE(waitForTask(list->refresh()));

    // Replaces the stored answer, so fetches fail from here on.
    world.api->memberLists.insert(QStringLiteral("doc"), FakeLibraryAPI::refuse());
    EXPECT_FALSE(waitForTask(list->refresh()));
    EXPECT_FALSE(waitForTask(list->refresh()));

    // One successful fetch and two failed ones. Had the first failure been kept, the second
    // refresh would not have reached the service and the count would be 2.
    EXPECT_EQ(world.api->memberCalls, 3);
    ASSERT_TRUE(list->current());
    EXPECT_EQ(list->current()->size(), 1);
}

TEST(LibraryMemberList, RolesComeFromTheKeptListFetchedOnce)
{
    Lists world;
    const auto list = world.list();
    world.api->memberLists.insert(QStringLiteral("doc"),
                                  QList<NativeSharedMember>{joined("ada", NativeSharedRole::owner)});

    // Nothing has been fetched yet, so this question causes the fetch and the next is answered
    // from the list it leaves.
    const auto ada = waitForTask(list->role(QStringLiteral("ada")));
    const auto cy = waitForTask(list->role(QStringLiteral("cy")));

    ASSERT_TRUE(ada && cy);
    EXPECT_EQ(*ada, NativeSharedRole::owner);
    // Someone who is not listed is a successful answer without a role, not an error.
    EXPECT_FALSE(*cy);
    EXPECT_EQ(world.api->memberCalls, 1);
}

TEST(LibraryMemberList, OnlyOtherMembersListedKeysReachTheDirectory)
{
    Lists world;
    const auto list = world.list();
    const NativeSharedMember me = joined("me", NativeSharedRole::editor);
    const NativeSharedMember ada = joined("ada", NativeSharedRole::root);
    // Three kinds of member: the user's own entry, another with a key, and another without one.
    // The last must not make the refresh fail.
    world.api->memberLists.insert(QStringLiteral("doc"),
                                  QList<NativeSharedMember>{me, ada, joined("bo", NativeSharedRole::editor, false)});

    ASSERT_TRUE(waitForTask(list->refresh()));

    EXPECT_TRUE(world.trusts(ada));
    // The user's own key is in the list as well, yet it must not enter the directory by this way.
    EXPECT_FALSE(world.trusts(me));
}

TEST(LibraryKeyrings, OneRingPerScriptAndNoneForAnotherScriptsRow)
{
    int made = 0;
    int fetches = 0;
    TestGate gate;
    QFuture<void> wait = gate.future();
    // The first function makes a ring from a row and counts it; the second fetches the row, held
    // at the gate so that the first two askers overlap.
    NativeLibraryKeyrings keyrings(
        [&made](const NativeSharedLibraryRow& row) {
            ++made;
            NativeMemberKeyring::Parts parts;
            parts.documentId = row.id;
            return NativeMemberKeyring::make(std::move(parts));
        },
        [&fetches, wait](QString documentId) -> QCoro::Task<std::expected<NativeSharedLibraryRow, NativeAnyError>> {
            ++fetches;
            QFuture<void> held = wait;
            co_await held;
            // For "moved" the row comes back under another id, which is the mismatch the last
            // question tests.
            co_return libraryRow(documentId == QStringLiteral("moved") ? QStringLiteral("elsewhere") : documentId);
        });
    std::optional<std::expected<NativeLibraryKeyrings::Found, NativeAnyError>> first, second;
    // Captures nothing and takes what it needs as parameters, so the coroutine does not depend on
    // the lambda object.
    auto ask =
        [](NativeLibraryKeyrings& keyrings,
           std::optional<std::expected<NativeLibraryKeyrings::Found, NativeAnyError>>& into) -> QCoro::Task<void> {
        auto asking = keyrings.keyring(QStringLiteral("doc"));
        into = co_await asking;
    };

    auto a = ask(keyrings, first);
    auto b = ask(keyrings, second);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    const auto third = waitForTask(keyrings.keyring(QStringLiteral("doc")));
    const auto moved = waitForTask(keyrings.keyring(QStringLiteral("moved")));

    EXPECT_EQ(fetches, 3);
    // Four questions make one ring. None is made for "moved", so the row's id has to be checked
    // before the ring is built.
    EXPECT_EQ(made, 1);
    EXPECT_EQ((*first)->keyring, (*second)->keyring);
    EXPECT_EQ(third->keyring, (*first)->keyring);
    // A row for another script is reported as success with an empty key ring, not as an error.
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->keyring);
}
