/*
 * Checks how saved snapshots and runs of changes are loaded into a document that is empty, has
 * heads, or holds queued changes. In each case the target has to keep its own actor and reach the
 * same heads as the source. The remaining tests cover the helpers that look into saved bytes
 * without applying them: which changes follow the document chunk, which are still waiting for a
 * dependency, and whether a copy already has everything. Most of them start from script(), a small
 * script by the other writer.
 */
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"

#include "SharedTestSupport.h"

using namespace SharedAutomerge;

namespace {

const AutomergeActorId SharedAutomergeLoadingMe = *AutomergeActorId::fromHex(u"aa01");
const AutomergeActorId SharedAutomergeLoadingThem = *AutomergeActorId::fromHex(u"bb02");

class SharedAutomergeLoadingTest : public SharedFixture {
protected:
    // A shared script by another writer with a title text and a list.
    AutomergeDocument script()
    {
        // The history is two changes long: the genesis and the single commit below, which covers
        // both the title and the list. The counts in later tests build on this.
        auto document = take(createScript(host, SharedAutomergeLoadingThem));
        const auto title = take(document.putObject(AutomergeObjectId::root(), u"title"_qs, AutomergeObjectType::Text));
        EXPECT_TRUE(ok(document.splice(title, 0, 0, u"Night Shift"_qs)));
        EXPECT_TRUE(ok(document.putObject(AutomergeObjectId::root(), u"elements"_qs, AutomergeObjectType::List)));
        EXPECT_TRUE(ok(document.commit()));
        return document;
    }

    // Returns an empty string when the title is missing, is not an object or cannot be read as
    // text.
    static QString title(AutomergeDocument& document)
    {
        const auto value = document.get(AutomergeObjectId::root(), u"title"_qs);
        if (!value || !*value || !std::holds_alternative<AutomergeObject>(**value))
            return {};
        return document.text(std::get<AutomergeObject>(**value).id).value_or(QString());
    }
};

} // namespace

TEST_F(SharedAutomergeLoadingTest, SnapshotIntoEmptyKeepsTheTarget)
{
    auto source = script();
    const QByteArray snapshot = take(source.save());
    // States what sets this snapshot apart from the junk bytes tried further down: the root actor
    // is among its actors.
    ASSERT_TRUE(snapshotActors(snapshot)->contains(sharedRootActor()));

    auto target = newDocument(SharedAutomergeLoadingMe);
    const AutomergeDocument* before = &target;
    const auto patches = applyWithPatches(snapshot, target);
    ASSERT_TRUE(ok(patches));
    EXPECT_EQ(&target, before);
    // The snapshot was written by the other actor, but loading it must not change who the target
    // writes as.
    EXPECT_EQ(target.actor(), SharedAutomergeLoadingMe);
    EXPECT_EQ(take(target.heads()), take(source.heads()));
    EXPECT_EQ(title(target), u"Night Shift");
    EXPECT_FALSE(patches->isEmpty());

    // Without patches the same load gives none.
    auto quiet = newDocument(SharedAutomergeLoadingMe);
    ASSERT_TRUE(ok(apply(snapshot, quiet)));
    EXPECT_EQ(take(quiet.heads()), take(source.heads()));
}

TEST_F(SharedAutomergeLoadingTest, ChangesIntoADocumentWithHeads)
{
    auto source = script();
    // Taken before the edit, so that the batch encoded from here contains the edit alone.
    const auto seen = take(source.heads());
    auto mine = take(source.fork(SharedAutomergeLoadingMe));
    const auto title = std::get<AutomergeObject>(*take(source.get(AutomergeObjectId::root(), u"title"_qs))).id;
    // Replaces the five characters of "Night", which gives "Day Shift".
    ASSERT_TRUE(ok(source.splice(title, 0, 5, u"Day"_qs)));
    ASSERT_TRUE(ok(source.commit()));
    const QByteArray batch = take(source.encodeChangesSince(seen));

    // The twin has the same state and actor as mine, and gets the batch straight from the library.
    // Its patches are the measure for applyWithPatches(), so it has to be forked before mine
    // changes.
    auto twin = take(mine.fork(SharedAutomergeLoadingMe));
    const auto expected = take(twin.applyEncodedChangesWithPatches(batch));
    const auto patches = applyWithPatches(batch, mine);
    ASSERT_TRUE(ok(patches));
    EXPECT_EQ(*patches, expected);
    // Needs this-> because the local title above, an object id, hides the helper.
    EXPECT_EQ(this->title(mine), u"Day Shift");
}

TEST_F(SharedAutomergeLoadingTest, BytesWithoutRootActorFailWithoutRetry)
{
    auto target = newDocument(SharedAutomergeLoadingMe);
    const auto failed = applyWithPatches(QByteArray("not automerge at all"), target);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, SharedAutomergeError::Kind::library);
    // A failed load leaves the target empty, so it can still be used for another load.
    EXPECT_TRUE(take(target.heads()).isEmpty());
}

TEST_F(SharedAutomergeLoadingTest, ChangesAfterDocument)
{
    auto source = script();
    const QByteArray saved = take(source.save());
    const QByteArray changeRun = take(source.encodeChangesSince({}));
    EXPECT_FALSE(changesAfterDocument(changeRun)) << "change chunks alone";
    // A document chunk with nothing behind it gives an empty array, which is a result. Input
    // without a leading document chunk, as above, gives none.
    EXPECT_EQ(changesAfterDocument(saved), QByteArray());
    const QByteArray one = changeBytes(changeRun)->last();
    EXPECT_EQ(changesAfterDocument(QByteArray(saved + saved + one)), one) << "a stray document chunk is passed over";
    // A last chunk that is one byte short makes the whole call fail; the good part before it is
    // not returned.
    EXPECT_FALSE(changesAfterDocument(QByteArray(saved + one.chopped(1))));
    // Nine bytes reach just past the type, so the length is already missing.
    EXPECT_FALSE(changesAfterDocument(saved.first(9)));
}

TEST_F(SharedAutomergeLoadingTest, WaitingChangesAndMissingRoot)
{
    // A copy that has two changes whose dependency it lacks saves them as queued changes.
    auto source = script();
    const auto seen = take(source.heads());
    // Each pass commits, so b depends on a, and a depends on the change that made the title and
    // list.
    for (const QString& key : {u"a"_qs, u"b"_qs}) {
        ASSERT_TRUE(ok(source.put(AutomergeObjectId::root(), key, AutomergeScalar(qint64(1)))));
        ASSERT_TRUE(ok(source.commit()));
    }
    const QByteArray later = take(source.encodeChangesSince(seen));
    // The holder has only the genesis. It lacks the change that a builds on, so a waits for that,
    // b waits for a, and both are saved as queued.
    auto holder = take(createScript(host, SharedAutomergeLoadingMe));
    ASSERT_TRUE(ok(holder.applyEncodedChanges(later)));
    const QByteArray saved = take(holder.save());
    const auto waiting = waitingChanges(saved);
    EXPECT_EQ(waiting.size(), 2);
    for (const auto& hash : take(changes(later)).keys())
        EXPECT_TRUE(waiting.contains(hash));
    QByteArray corrupt = saved;
    // Flips bits in the last byte. Unreadable bytes give an empty set, the same answer as for a
    // file in which nothing waits.
    corrupt[corrupt.size() - 1] = char(corrupt[corrupt.size() - 1] ^ 0x55);
    EXPECT_TRUE(waitingChanges(corrupt).isEmpty());

    // Loaded into an empty document, the queued changes wait there and apply once the rest arrives.
    auto target = newDocument(SharedAutomergeLoadingMe);
    ASSERT_TRUE(ok(applyWithPatches(saved, target)));
    // The source's snapshot brings the change that the two were waiting for, so the target ends at
    // the same heads.
    ASSERT_TRUE(ok(apply(take(source.save()), target)));
    EXPECT_EQ(take(target.heads()), take(source.heads()));
}

TEST_F(SharedAutomergeLoadingTest, HoldsEverything)
{
    auto source = script();
    const QByteArray saved = take(source.save());
    auto copy = take(source.fork(SharedAutomergeLoadingMe));
    EXPECT_TRUE(holdsEverything(saved, copy));
    // Moves the copy ahead of the source, so that the next two checks can ask the same question in
    // both directions.
    ASSERT_TRUE(ok(copy.put(AutomergeObjectId::root(), u"more"_qs, AutomergeScalar(true))));
    ASSERT_TRUE(ok(copy.commit()));
    EXPECT_TRUE(holdsEverything(saved, copy)) << "holding more is fine";
    EXPECT_FALSE(holdsEverything(take(copy.save()), source)) << "one head missing";
    EXPECT_FALSE(holdsEverything("junk", copy));
    // A document without any changes is not counted as held, although there is nothing in it that
    // the copy could lack.
    auto blank = newDocument();
    EXPECT_FALSE(holdsEverything(take(blank.save()), copy));
}

TEST_F(SharedAutomergeLoadingTest, CopiesMadeApartShareTheRoot)
{
    auto a = script();
    auto b = take(createScript(host, SharedAutomergeLoadingMe));
    ASSERT_TRUE(ok(b.put(AutomergeObjectId::root(), u"b"_qs, AutomergeScalar(true))));
    ASSERT_TRUE(ok(b.commit()));
    // b's changes go into an empty copy of a's snapshot: both built on the genesis change.
    auto target = newDocument(SharedAutomergeLoadingMe);
    ASSERT_TRUE(ok(apply(take(a.save()), target)));
    // Encoding from empty heads includes b's genesis, which the target already has from a. It is
    // recognised as the same change and not added again.
    ASSERT_TRUE(ok(apply(take(b.encodeChangesSince({})), target)));
    EXPECT_EQ(take(target.history()).first().hex(), take(changes(sharedRootChange())).keys().first().hex());
    // The shared genesis, the change from script() and b's own change.
    EXPECT_EQ(take(target.history()).size(), 3);
}

TEST_F(SharedAutomergeLoadingTest, ASnapshotIntoANewDocumentWithoutPatchesIsLoadedAsItWasSaved)
{
    // Two writers' concurrent edits: a history that replaying change by change would order otherwise.
    auto source = script();
    auto other = take(source.fork(SharedAutomergeLoadingMe));
    const auto title = std::get<AutomergeObject>(*take(source.get(AutomergeObjectId::root(), u"title"_qs))).id;
    // Each side commits five times without seeing the other, so the two branches run side by side
    // from the fork until the merge.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ok(source.splice(title, 0, 0, u"a"_qs)));
        ASSERT_TRUE(ok(source.commit()));
        ASSERT_TRUE(ok(other.splice(title, 1, 1, u"bb"_qs)));
        ASSERT_TRUE(ok(other.commit()));
    }
    ASSERT_TRUE(ok(source.merge(other)));
    const QByteArray snapshot = take(source.save());

    auto target = newDocument(SharedAutomergeLoadingMe);
    ASSERT_TRUE(ok(apply(snapshot, target)));
    EXPECT_EQ(target.actor(), SharedAutomergeLoadingMe);
    EXPECT_EQ(take(target.heads()), take(source.heads()));
    EXPECT_EQ(this->title(target), this->title(source));
    EXPECT_EQ(take(target.history()).first().hex(), take(changes(sharedRootChange())).keys().first().hex());
    // Saving gives the same bytes back. This asks for more than equal heads, since the order in
    // which the changes are stored must match as well.
    EXPECT_EQ(take(target.save()), snapshot);
    // What this writer writes next is made by its own actor on the snapshot's heads.
    ASSERT_TRUE(ok(target.put(AutomergeObjectId::root(), u"next"_qs, AutomergeScalar(true))));
    // The commit gives an optional hash, which is checked before it is used to look up who made
    // the change.
    const auto made = take(target.commit());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(take(target.change(*made))->actor, SharedAutomergeLoadingMe);
}

TEST_F(SharedAutomergeLoadingTest, AnEmptyTargetHoldingAQueuedChangeKeepsItThroughASnapshot)
{
    auto source = script();
    ASSERT_TRUE(ok(source.put(AutomergeObjectId::root(), u"a"_qs, AutomergeScalar(qint64(1)))));
    ASSERT_TRUE(ok(source.commit()));
    const QByteArray snapshot = take(source.save());
    // Taken between the two commits, so that last contains the change for b but not the one for a
    // that it depends on.
    const auto atSnapshot = take(source.heads());
    ASSERT_TRUE(ok(source.put(AutomergeObjectId::root(), u"b"_qs, AutomergeScalar(qint64(2)))));
    ASSERT_TRUE(ok(source.commit()));
    const QByteArray last = take(source.encodeChangesSince(atSnapshot));

    // The last change waits in the target for the one before it, which only the snapshot holds.
    auto target = newDocument(SharedAutomergeLoadingMe);
    ASSERT_TRUE(ok(target.applyEncodedChanges(last)));
    // A queued change does not show in the heads. The target looks empty and yet has something to
    // lose, so empty heads alone do not prove that it can simply be replaced.
    ASSERT_TRUE(take(target.heads()).isEmpty());
    ASSERT_TRUE(ok(apply(snapshot, target)));
    // The snapshot ends at a. Reaching the source's heads therefore means that the queued b was
    // kept through the load and applied after it.
    EXPECT_EQ(take(target.heads()), take(source.heads()));
    EXPECT_EQ(take(target.get(AutomergeObjectId::root(), u"b"_qs)), AutomergeValue(qint64(2)));
}
