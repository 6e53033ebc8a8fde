/*
 * Checks what a locally kept snapshot can say about a script's membership, once as asked by the
 * key ring and once as asked for wraps. OwnScript shares a script, reads its row back and builds a
 * ring that holds the key; a test then keeps a snapshot, good or bad, and puts both questions. The
 * answers must keep apart a missing record, an unreadable one and a readable one.
 */
#include "ServiceWorld.h"

#include "shared_keys/NativeMemberKeyring.h"
#include "shared_library/NativeLibraryMemberList.h"
#include "shared_library/NativeLibraryMemberLists.h"
#include "shared_library/NativeSharedRows.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"

#include "model/QuirewellDocumentModel.h"
#include "support/TaskWait.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QString Doc = QStringLiteral("quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// Ada's own shared script with its key ring opened from her row, and her store.
struct OwnScript {
    // Declared first because the writer is made from it, and members are initialised in this
    // order.
    ServiceWorld world;
    std::unique_ptr<Writer> ada = world.writer(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    std::shared_ptr<NativeMemberKeyring> ring;

    OwnScript()
    {
        world.share(*ada, Doc, {QStringLiteral("Pilot"), 1, 1});
        const auto row = waitForTask(world.api->sharedRow(Doc, ada->account.token));
        EXPECT_TRUE(row);
        NativeLibraryMemberLists lists;
        const auto token = ServiceWorld::tokenOf(ada->account.token);
        ring = NativeSharedRows::keyring(*row, ada->userId(), ada->identity, ada->store, ada->directory,
                                         lists.list(Doc, ada->userId(), world.api, token, ada->directory), world.api,
                                         token);
        // The call must succeed and also yield a key. With the key held, an unreadable snapshot in
        // these tests cannot be put down to a missing key.
        const auto key = waitForTask(ring->refresh());
        EXPECT_TRUE(key && *key);
    }

    void keep(qint64 generation, QString snapshotCt)
    {
        ServiceWorld::keep(*ada, Doc, generation, std::move(snapshotCt));
    }

    // The result has two levels: empty when there is no local record, present but empty inside
    // when the record cannot be read, and otherwise the membership itself.
    NativeSharedRows::MembershipAnswer question()
    {
        // recordMembership returns a function, which the second pair of brackets calls; it gets
        // the ring through a callback and not as a value.
        const auto answer =
            waitForTask(NativeSharedRows::recordMembership(ada->store, Doc, ada->userId(), [this] { return ring; })());
        EXPECT_TRUE(answer);
        return answer.value_or(NativeSharedRows::MembershipAnswer());
    }

    NativeWrapMembership forWraps()
    {
        return waitForTask(NativeSharedRows::wrapMembership(ada->store, Doc, ada->userId(), ring));
    }

    std::pair<QString, NativeSharedMembership> snapshot(E2EEEnvelopeKind kind = E2EEEnvelopeKind::sharedSnapshot,
                                                        bool compressed = false)
    {
        return world.snapshot(*ada, Doc, {}, kind, compressed);
    }
};

} // namespace

TEST(LibraryKeyring, NoLocalRecordCannotSayAnything)
{
    OwnScript script;

    EXPECT_FALSE(script.question().has_value());
    EXPECT_EQ(script.forWraps().kind, NativeWrapMembership::Kind::unreadable);
    // A missing ring must give an answer too, and one that does not count as recorded.
    EXPECT_FALSE(waitForTask(NativeSharedRows::wrapMembership(script.ada->store, Doc, script.ada->userId(), nullptr))
                     .recorded());
}

TEST(LibraryKeyring, TheKeptSnapshotsRecordAnswersBothQuestions)
{
    OwnScript script;
    const auto [sealed, record] = script.snapshot();
    script.keep(1, sealed);

    const auto answer = script.question();
    const NativeWrapMembership forWraps = script.forWraps();

    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, record);
    EXPECT_EQ(forWraps.kind, NativeWrapMembership::Kind::record);
    EXPECT_EQ(forWraps.membership, record);
}

// A record whose snapshot does not read, under a key that is held: unreadable to the key ring, nothing to
// say for the wrap runs; never "no record".
TEST(LibraryKeyring, AnUnreadableSnapshotIsUnreadableToTheRingAndUndeterminedForWraps)
{
    OwnScript script;
    const auto [sealed, record] = script.snapshot();
    QString damaged = sealed;
    // Swaps one character, A for B and anything else for A. The text is therefore sure to change
    // but keeps its length and stays within the base64url alphabet, so this case differs from the
    // "not base64url" one.
    damaged[40] = damaged[40] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const std::vector<std::pair<const char*, QString>> cases{
        {"no snapshot", QString()},
        {"not base64url", QStringLiteral("***")},
        {"damaged", damaged},
        {"another kind", script.snapshot(E2EEEnvelopeKind::sharedMeta).first},
        {"compressed", script.snapshot(E2EEEnvelopeKind::sharedSnapshot, true).first},
    };
    for (const auto& [name, snapshotCt] : cases) {
        script.keep(1, snapshotCt);

        const auto answer = script.question();

        // The outer value must be present: an empty one would claim that there is no record.
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_FALSE(answer->has_value()) << name;
        EXPECT_EQ(script.forWraps().kind, NativeWrapMembership::Kind::unreadable) << name;
    }
}
