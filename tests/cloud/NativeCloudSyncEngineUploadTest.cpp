/*
 * Runs upload passes against a fake service whose answers, rows and callbacks each test sets up. A
 * pass takes waiting saves from the outbox, seals them again if the record has moved, sends them,
 * and then advances the record, merges, files an orphan or asks for a retry. The helpers prepare
 * the record, the outbox and the service's row, which together decide the path taken. Across the
 * failures the tests hold to one rule: a waiting save leaves the outbox once its text is at the
 * service or kept elsewhere.
 */
#include "CloudEngineFixture.h"
#include "FakeCloudSyncAPI.h"

#include "cloud/service/NativeCloudMovedToShared.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "crypto/E2EEError.h"
#include "recovery/ScreenplayVersionStore.h"
#include "errors/NativeCloudError.h"
#include "support/TextOnDisk.h"

#include <QFile>
#include <QDir>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

class UploadTest : public CloudEngineFixture {
protected:
    UploadTest()
        : api(std::make_shared<FakeCloudSyncAPI>())
        , engine(makeEngine(api))
    {}

    // A save of `model` sealed for the revision after `base`, as an earlier enqueue left it.
    NativeQueuedSave queueAt(std::optional<qint64> base, const QuirewellDocumentModel& model)
    {
        // The record must be written first, because enqueue reads it to choose the base revision.
        // A base of 4 gives a save sealed for 5; without a base it is sealed for 1.
        saveRecord(base);
        auto save = run(engine->enqueue(model));
        EXPECT_TRUE(save && *save);
        return **save;
    }

    // The service's row of `model` at `revision`, sealed as another computer would.
    NativeCloudRow rowAt(qint64 revision, const QuirewellDocumentModel& model)
    {
        // A second engine with the same document id and wrapped key makes the envelope, so the
        // engine under test can open it although it did not seal it.
        auto other = std::make_shared<NativeCloudSyncEngine>(documentId, coordinator.make(store, api, copies));
        const auto sealed = run(other->seal(model, revision, wrappedDek, coordinator.accountKey));
        EXPECT_TRUE(sealed);
        return FakeCloudSyncAPI::sealedRow(documentId, revision, *sealed);
    }

    // The record at `revision` with `model` as its synced content.
    void syncedAt(qint64 revision, const QuirewellDocumentModel& model)
    {
        // Puts the same ciphertext into the local record and the fake service, so that both sides
        // agree at this revision. A later queued save is then a change against a known base.
        const NativeCloudRow row = rowAt(revision, model);
        NativeCloudScriptRecord record = saveRecord(revision);
        record.contentCt = row.sealed()->contentCt;
        record.metaCt = row.sealed()->metaCt;
        // A failure here returns from the helper alone: the test is marked as failed but carries
        // on, without the row at the service.
        ASSERT_TRUE(store->save(record));
        api->rows.insert(documentId, row);
    }

    QuirewellDocumentModel opened(const NativeQueuedSave& save)
    {
        // Opens a save at the revision after its base, for example 7 for a base of 6 and 1 for
        // none. A save whose base and sealing revision disagree therefore fails here.
        auto model = run(engine->openSealed(save.wrappedDek, save.contentCt, save.baseRevision.value_or(0) + 1,
                                            coordinator.accountKey));
        EXPECT_TRUE(model);
        return model ? *model : QuirewellDocumentModel();
    }

    // Must stay above the engine: members are initialized in the order they are declared, and the
    // engine is built from this one.
    std::shared_ptr<FakeCloudSyncAPI> api;
    std::shared_ptr<NativeCloudSyncEngine> engine;
};

TEST_F(UploadTest, ASaveQueuedAtFourIsSealedAgainForSevenWhenTheRecordStandsAtSix)
{
    // Sealed for 5, the revision after its base. Once the record stands at 6 the next upload has
    // to be 7, and a sealed text cannot be given a new revision without sealing it again.
    const NativeQueuedSave queued = queueAt(4, script(u"Queued at four."_s));
    const NativeCloudScriptRecord record = saveRecord(6);
    const auto ready = run(engine->readyToSend(queued, record, coordinator.accountKey));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->baseRevision, 6);
    // Sequence and time stay, so the save keeps its place in the outbox. The mutation id changes
    // because the request now carries another base and envelope.
    EXPECT_EQ(ready->sequence, queued.sequence);
    EXPECT_EQ(ready->queuedAt, queued.queuedAt);
    EXPECT_NE(ready->mutationId, queued.mutationId);
    EXPECT_EQ(ready->mutationId, ready->mutationId.toLower());
    // A UUID with its hyphens is 36 characters long; the form with braces that QUuid gives by
    // default has 38 and would fail here.
    EXPECT_EQ(ready->mutationId.size(), 36);
    // The mark is set before anything is sent, so it is already in place if the request is cut
    // off.
    EXPECT_TRUE(ready->attempted);
    EXPECT_EQ(opened(*ready).elements.last().text(), u"Queued at four."_s); // opens at 7
    // 5 is the revision it was sealed for first, so this proves that the text was sealed anew and
    // not just given a new base.
    EXPECT_FALSE(run(engine->openSealed(ready->wrappedDek, ready->contentCt, 5, coordinator.accountKey)));
    // The outbox holds exactly the entry handed back for sending, in place of the old one and not
    // beside it.
    EXPECT_EQ(store->queued(documentId), QList<NativeQueuedSave>{*ready});
}

TEST_F(UploadTest, ASaveInStepWithTheRecordIsSentAsQueued)
{
    const NativeQueuedSave queued = queueAt(6, script());
    run(engine->uploadWaitingSaves());
    ASSERT_EQ(api->saves.size(), 1);
    // Base and record agree at 6, so the save goes out untouched, with the mutation id and both
    // ciphertexts it was queued with.
    EXPECT_EQ(api->saves[0].baseRevision, 6);
    EXPECT_EQ(api->saves[0].mutationId, queued.mutationId);
    EXPECT_EQ(api->saves[0].sealed.contentCt, queued.contentCt);
    EXPECT_EQ(api->saves[0].sealed.metaCt, queued.metaCt);
}

struct AttemptCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    QNetworkReply::NetworkError code;
    bool attemptedBefore;
    bool attemptedAfter;
    // GoogleTest finds this through argument lookup and prints the name instead of the bytes of
    // the struct.
    friend void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }
};

// Each case is one network error combined with whether the save had been attempted before.
class NeverSent : public UploadTest, public testing::WithParamInterface<AttemptCase> {};

TEST_P(NeverSent, OnlyAFirstAttemptThatNeverLeftTheComputerIsUnmarked)
{
    const AttemptCase& c = GetParam();
    NativeQueuedSave save = queueAt(2, script());
    // Overwrites the mark in the stored entry, so that the pass starts from the case's history.
    save.attempted = c.attemptedBefore;
    ASSERT_TRUE(store->replace(save));
    api->saveAnswers.append(std::unexpected(NativeAnyError(NativeURLError{c.code})));
    run(engine->uploadWaitingSaves());
    const QList<NativeQueuedSave> left = store->queued(documentId);
    ASSERT_EQ(left.size(), 1);
    // If the host was not found, the request never left, and a first attempt goes back to
    // unmarked. After a timeout the service may have taken the save, so the mark stays. A mark
    // from an earlier attempt stays even when this one never left.
    EXPECT_EQ(left[0].attempted, c.attemptedAfter);
    EXPECT_EQ(coordinator.retriesAsked, 1); // offline: tried again later
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, NeverSent,
    testing::Values(AttemptCase{"HostNotFoundFirstTime", QNetworkReply::HostNotFoundError, false, false},
                    AttemptCase{"ConnectionRefusedFirstTime", QNetworkReply::ConnectionRefusedError, false, false},
                    AttemptCase{"NoNetworkFirstTime", QNetworkReply::NetworkSessionFailedError, false, false},
                    AttemptCase{"TimedOutFirstTime", QNetworkReply::TimeoutError, false, true},
                    AttemptCase{"ConnectionLostFirstTime", QNetworkReply::RemoteHostClosedError, false, true},
                    AttemptCase{"HostNotFoundAfterAnAttempt", QNetworkReply::HostNotFoundError, true, true}),
    [](const testing::TestParamInfo<AttemptCase>& info) { return std::string(info.param.name); });

TEST_F(UploadTest, ALandedSaveAdvancesTheRecordAndClearsTheOutbox)
{
    syncedAt(6, script());
    // Gives the record a folder, so that the check below can show it being cleared once the save
    // has landed.
    saveRecord(6, u"folder-1"_s);
    queueAt(6, script(u"Landing."_s));
    run(engine->uploadWaitingSaves());
    const auto record = store->record(documentId);
    ASSERT_TRUE(record);
    // The save was based on 6 and the service took it as 7. The record adopts the ciphertext held
    // there, which serves as the base of the next merge.
    EXPECT_EQ(record->revision, 7);
    EXPECT_EQ(record->folderId, std::nullopt);
    EXPECT_EQ(record->contentCt, api->rows.value(documentId).sealed()->contentCt);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    ASSERT_EQ(coordinator.analytics.events.size(), 1);
    EXPECT_EQ(coordinator.analytics.events[0].first, u"sync_succeeded"_s);
    // Just the kind of the value is checked, since the measured time differs from run to run.
    EXPECT_EQ(coordinator.analytics.events[0].second.value(u"duration_ms"_s).kind,
              NativeAnalyticsValue::Kind::duration);
}

TEST_F(UploadTest, AnAnswerBelowTheExpectedRevisionIsARollBackAndTheSaveStays)
{
    queueAt(6, script());
    // The save is based on 6, so a landed answer must say 7. An answer of 6 claims success without
    // having moved, and accepting it would drop an edit that may not be stored.
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::saved, rowAt(6, script())});
    run(engine->uploadWaitingSaves());
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_EQ(store->record(documentId)->revision, 6);
    EXPECT_EQ(coordinator.retriesAsked, 1);
}

TEST_F(UploadTest, AnAnswerAboveTheExpectedRevisionIsMergedNotWritten)
{
    queueAt(6, script(u"Mine."_s));
    // Expected is 7, but the answer says 9, so other revisions came in between. The row goes
    // through the merge instead of being taken as the plain result of this save.
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::saved, rowAt(9, script(u"Mine."_s))});
    run(engine->uploadWaitingSaves());
    // The row at 9 holds what was sent: adopted by the merge, nothing left to send.
    EXPECT_EQ(store->record(documentId)->revision, 9);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_EQ(api->saves.size(), 1);
}

TEST_F(UploadTest, ARefusalWithoutARowIsResolvedWithTheRowFetched)
{
    syncedAt(3, script());
    queueAt(3, script(u"Mine."_s));
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::conflict, std::nullopt});
    // Replaces the row at 3 with one at 4 that holds the very text being sent, as when the service
    // stored a save but its answer was lost.
    api->rows.insert(documentId, rowAt(4, script(u"Mine."_s))); // it landed after all
    run(engine->uploadWaitingSaves());
    // The refusal brought no row, so the engine fetches it, once. Equal text on both sides leaves
    // nothing to send and no conflicted copy.
    EXPECT_EQ(api->rowCalls, 1);
    EXPECT_EQ(store->record(documentId)->revision, 4);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_TRUE(coordinator.conflictedCopies.isEmpty());
    EXPECT_TRUE(coordinator.orphanedFiles.isEmpty());
}

TEST_F(UploadTest, ARefusalWithNoRowAtAllIsAScriptThatIsGone)
{
    // Writes the local record and the outbox but no row at the service, so the lookup after the
    // refusal comes back empty.
    queueAt(3, script(u"Mine."_s));
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::conflict, std::nullopt});
    run(engine->uploadWaitingSaves());
    // The text is written to a file before the saves and the record go, so it is never without a
    // home.
    ASSERT_EQ(coordinator.orphanedFiles.size(), 1);
    EXPECT_TRUE(QFile::exists(coordinator.orphanedFiles[0]));
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_FALSE(store->record(documentId));
}

TEST_F(UploadTest, AGoneScriptKeepsItsSavesWhileTheOrphanCannotBeWritten)
{
    queueAt(3, script(u"Mine."_s));
    // With the file write failing, the outbox holds the text that still has to be kept. Saves and
    // record must both stay, and a retry is asked for.
    coordinator.orphanWritesFail = true;
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::gone, std::nullopt});
    run(engine->uploadWaitingSaves());
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_TRUE(store->record(documentId));
    EXPECT_EQ(coordinator.retriesAsked, 1);

    coordinator.orphanWritesFail = false;
    // The second pass gets its own answer. Writing works now, so the file appears and then the
    // saves and the record are cleared.
    api->saveAnswers.append(NativeCloudSaveResult{NativeCloudSaveResult::Kind::gone, std::nullopt});
    run(engine->uploadWaitingSaves());
    EXPECT_EQ(coordinator.orphanedFiles.size(), 1);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_FALSE(store->record(documentId));
}

TEST_F(UploadTest, SavesWithoutARecordGoOnlyOnceTheirTextIsKept)
{
    queueAt(3, script(u"Mine."_s));
    // Saves without a record have no revision to build on, so nothing is sent; their text goes to
    // a file instead. While that write fails they stay in the outbox.
    store->removeRecord(documentId);
    coordinator.orphanWritesFail = true;
    run(engine->uploadWaitingSaves());
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_TRUE(api->saves.isEmpty());

    coordinator.orphanWritesFail = false;
    run(engine->uploadWaitingSaves());
    EXPECT_EQ(coordinator.orphanedFiles.size(), 1);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    EXPECT_TRUE(api->saves.isEmpty());
}

TEST_F(UploadTest, ADamagedRecordKeepsTheSaves)
{
    queueAt(3, script(u"Mine."_s));
    QFile record(QDir(store->directory()).filePath(u"Scripts/doc-1.json"_s));
    // Opening for writing alone empties the file, so the record ends up as the broken start of a
    // JSON object.
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("{\"documentId\":");
    record.close();
    run(engine->uploadWaitingSaves());
    // A record that cannot be read is not treated like a missing one. The saves are neither sent
    // nor moved to a file, and a later pass may find the record readable.
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_TRUE(api->saves.isEmpty());
    EXPECT_TRUE(coordinator.orphanedFiles.isEmpty());
    EXPECT_EQ(coordinator.retriesAsked, 1);
}

TEST_F(UploadTest, APassSettlesEightSavesThenLeavesTheRestToARetry)
{
    syncedAt(1, script());
    queueAt(1, script(u"Edit 0."_s));
    int edits = 0;
    // Queues another edit during each upload, so the outbox never runs empty. QCoro tasks start
    // when they are called, so the enqueue gets going without being awaited.
    api->onSave = [this, &edits] { (void)engine->enqueue(script(u"Edit %1."_s.arg(++edits))); };
    run(engine->uploadWaitingSaves());
    // Without a limit this pass would never end. Edits 0 to 7 are sent, which makes eight, and
    // edit 8, queued during the last upload, is left for the retry.
    EXPECT_EQ(api->saves.size(), 8);
    EXPECT_EQ(coordinator.retriesAsked, 1);
    const QList<NativeQueuedSave> left = store->queued(documentId);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(opened(left[0]).elements.last().text(), u"Edit 8."_s);
}

TEST_F(UploadTest, OverlappingEditsKeepTheLocalTextAndTheRemoteScriptAside)
{
    syncedAt(2, script(u"Base."_s));
    queueAt(2, script(u"Local."_s));
    QuirewellDocumentModel remote = script(u"Remote."_s);
    // Moves the service on to 3 while the local record stays at 2. Both sides changed the same
    // line of the base, so the merge cannot keep both in one script.
    api->rows.insert(documentId, rowAt(3, remote));
    run(engine->uploadWaitingSaves());

    // The local text stays in the script, and the remote one is kept as a script of its own under
    // a marked title.
    ASSERT_EQ(coordinator.conflictedCopies.size(), 1);
    EXPECT_EQ(coordinator.conflictedCopies[0].meta.title, u"Harbour (conflicted copy)"_s);
    EXPECT_EQ(coordinator.conflictedCopies[0].elements.last().text(), u"Remote."_s);
    EXPECT_TRUE(store->record(documentId)->conflictNoticePending);
    ASSERT_FALSE(coordinator.analytics.events.isEmpty());
    EXPECT_EQ(coordinator.analytics.events[0].first, u"sync_conflict"_s);
    EXPECT_EQ(coordinator.analytics.events[0].second.value(u"outcome"_s).text, u"kept_both"_s);
    // The merged script went up in the same pass, on top of the remote revision.
    ASSERT_EQ(api->saves.size(), 2);
    // The first request, based on 2, was refused. The second carries the merged script on base 3
    // and lands as 4.
    EXPECT_EQ(api->saves[1].baseRevision, 3);
    EXPECT_EQ(store->record(documentId)->revision, 4);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
    // Versions may still be waiting to be written, so they are flushed before the list and the
    // files on disk are read.
    coordinator.versions->flush();
    const auto kept = coordinator.versions->versions(documentId);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].kind, ScreenplayVersion::Kind::OtherDevice);
    // Kept sealed, as every other copy of the script here, and opened with the account key.
    EXPECT_EQ(filesHoldingText(coordinator.versions->directory(), u"Remote."_s), QStringList());
    const auto opened = coordinator.versions->model(kept[0]);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->elements.last().text(), u"Remote."_s);
}

TEST_F(UploadTest, AMergeThatCannotBeQueuedLeavesTheLocalSideInTheOutbox)
{
    syncedAt(2, script(u"Base."_s));
    queueAt(2, script(u"Local."_s));
    api->rows.insert(documentId, rowAt(3, script(u"Remote."_s)));
    // Locks the account while the first upload is under way, so the refusal arrives but the merged
    // script can no longer be sealed for the outbox.
    api->onSave = [this] { coordinator.locked = true; };
    run(engine->uploadWaitingSaves());
    const QList<NativeQueuedSave> left = store->queued(documentId);
    ASSERT_EQ(left.size(), 1);
    // Opening still works here because the helper passes the account key itself instead of asking
    // the locked coordinator for it.
    EXPECT_EQ(opened(left[0]).elements.last().text(), u"Local."_s);
    // The record stays where the save was made, so that the next pass merges the remote version again.
    EXPECT_EQ(store->record(documentId)->revision, 2);
    coordinator.locked = false;
    api->onSave = nullptr;
    run(engine->uploadWaitingSaves());
    // One copy over both passes: the interrupted merge left none behind, so repeating it makes no
    // duplicate. The remote script was at 3, so the merged one lands at 4.
    EXPECT_EQ(coordinator.conflictedCopies.size(), 1);
    EXPECT_EQ(store->record(documentId)->revision, 4);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

// A row saved before the account turned encryption on arrives readable, whatever the account's state says
// now: it is sealed into the record under a new document key, which the next plaintext row keeps.
TEST_F(UploadTest, APlaintextRowIsAdoptedAndSealedIntoTheRecord)
{
    saveRecord(2);
    NativeCloudScriptRecord empty = *store->record(documentId);
    // Takes the document key out of the record, so that adopting the row has to make one.
    empty.wrappedDek.clear();
    ASSERT_TRUE(store->save(empty));
    NativeCloudRow row;
    row.id = documentId;
    row.revision = 5;
    row.content = NativeCloudRow::Plaintext{script(u"Readable."_s).encoded({}).value()};

    ASSERT_TRUE(run(engine->adopt(row, coordinator.accountKey)));

    const auto record = store->record(documentId);
    ASSERT_TRUE(record && record->contentCt);
    // The new key is stored together with the content it seals; without it the record could not be
    // opened as a merge base below.
    EXPECT_FALSE(record->wrappedDek.isEmpty());
    EXPECT_EQ(record->revision, 5);
    const auto base = run(engine->baseModel(*record, coordinator.accountKey));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->elements.last().text(), u"Readable."_s);

    // A second plaintext row keeps the key the first one made.
    row.revision = 6;
    ASSERT_TRUE(run(engine->adopt(row, coordinator.accountKey)));
    // Replacing the key on each readable row would part the record from saves already sealed under
    // the earlier one.
    EXPECT_EQ(store->record(documentId)->wrappedDek, record->wrappedDek);
}

// The failure table: the status the window shows, whether the coordinator is asked to try again, and the
// count of waiting saves refreshed.
using Kind = NativeCloudScriptSyncStatus::Kind;
// The status set before each case. No failure in the table ends in it, so finding it afterwards
// means that handling published no status.
constexpr auto unchanged = Kind::Saving;

// One failure and what must follow from it. The moved flag is apart from the status, because a
// script that became shared tells the coordinator and leaves the status as it was.
struct UploadFailureCase {
    const char* name;
    NativeAnyError error;
    NativeCloudScriptSyncStatus status;
    int retries;
    bool moved = false;
    friend void PrintTo(const UploadFailureCase& c, std::ostream* os) { *os << c.name; }
};

class Failures : public UploadTest, public testing::WithParamInterface<UploadFailureCase> {};

TEST_P(Failures, EndInOneStatusAndARetryOnlyWhereOneMayHelp)
{
    const UploadFailureCase& c = GetParam();
    // One save waits, so a refreshed count reads 1 and a count that was never published stays at
    // 0.
    queueAt(2, script());
    // Has its own engine on the same store, so the failure is given to that engine and its effect
    // is read from this object.
    NativeCloudScriptSync sync(documentId, coordinator.make(store, api, copies));
    sync.setStatus({unchanged, {}});
    run(sync.engine()->handle(c.error));
    EXPECT_EQ(sync.status(), c.status);
    EXPECT_EQ(coordinator.retriesAsked, c.retries);
    EXPECT_EQ(coordinator.movedToShared.size(), c.moved ? 1 : 0);
    EXPECT_EQ(sync.engine()->isMovedToShared(), c.moved);
    // The count is refreshed along with a new status or a move to shared. A cancellation brings
    // neither, so the count stays at 0; a move keeps the status but still gives 1.
    const bool published = c.status.kind != unchanged || c.moved;
    EXPECT_EQ(sync.waitingSaves(), published ? 1 : 0);
}

// Expected when sealed content fails authentication. That case asks for no retry, since the same
// bytes and key would fail again.
const QString unlockText =
    u"This script couldn't be unlocked with this account's key. Your changes are kept on this computer."_s;

// Failures that waiting cannot cure, such as being signed out, locked or too large, expect no
// retry. A roll back, network trouble and service failures expect one. A timeout and an unknown
// host show as offline, while other network errors show as retrying. Cancellations expect no
// effect at all, whether they come as a cancelled task or a cancelled request.
INSTANTIATE_TEST_SUITE_P(
    Handle, Failures,
    testing::Values(
        UploadFailureCase{"Cancelled", NativeAnyError(NativeCancellationError{}), {unchanged, {}}, 0},
        UploadFailureCase{"CancelledRequest",
                          NativeAnyError(NativeURLError{QNetworkReply::OperationCanceledError}),
                          {unchanged, {}},
                          0},
        UploadFailureCase{"MovedToShared", NativeAnyError(NativeCloudMovedToShared{}), {unchanged, {}}, 0, true},
        UploadFailureCase{"SignedOut", NativeAnyError(NativeCloudError::unauthorized()), {Kind::SignedOut, {}}, 0},
        UploadFailureCase{
            "UpdateRequired", NativeAnyError(NativeCloudError::updateRequired()), {Kind::NeedsUpdate, {}}, 0},
        UploadFailureCase{"Locked", NativeAnyError(NativeCloudScriptSyncError::locked()), {Kind::Locked, {}}, 0},
        UploadFailureCase{"TooLarge", NativeAnyError(NativeCloudSyncRefusal::tooLarge()),
                          NativeCloudScriptSyncStatus::failed(
                              u"This script is too large for Quirewell Cloud. It's kept on this computer."_s),
                          0},
        UploadFailureCase{
            "NotSetUp", NativeAnyError(NativeCloudSyncRefusal::notSetUp()),
            NativeCloudScriptSyncStatus::failed(u"Set up privacy for your scripts to save them to Quirewell Cloud."_s),
            0},
        UploadFailureCase{
            "RolledBack", NativeAnyError(NativeCloudScriptSyncError::rolledBack()),
            NativeCloudScriptSyncStatus::failed(
                u"Quirewell Cloud sent an older copy than this computer has. Your changes are kept here."_s),
            1},
        UploadFailureCase{"Unopenable", NativeAnyError(E2EEError{E2EEError::Reason::authentication, u"x"_s}),
                          NativeCloudScriptSyncStatus::failed(unlockText), 0},
        UploadFailureCase{
            "TimedOut", NativeAnyError(NativeURLError{QNetworkReply::TimeoutError}), {Kind::Offline, {}}, 1},
        UploadFailureCase{
            "HostNotFound", NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError}), {Kind::Offline, {}}, 1},
        UploadFailureCase{"OtherNetworkFailure",
                          NativeAnyError(NativeURLError{QNetworkReply::ProtocolFailure}),
                          {Kind::Retrying, {}},
                          1},
        UploadFailureCase{
            "ServiceFailure", NativeAnyError(NativeCloudError::message(u"Busy."_s)), {Kind::Retrying, {}}, 1},
        UploadFailureCase{
            "NotInCloud", NativeAnyError(NativeCloudScriptSyncError::notInCloud()), {Kind::Retrying, {}}, 1}),
    [](const testing::TestParamInfo<UploadFailureCase>& info) { return std::string(info.param.name); });

TEST_F(UploadTest, AnAttemptedSaveGoesFirstAndTheNewerOneIsRebasedOntoIt)
{
    syncedAt(1, script());
    NativeQueuedSave first = queueAt(1, script(u"First."_s));
    // The mark keeps the next enqueue from folding this save away, since the service may already
    // have it. Two saves now wait, both based on 1.
    first.attempted = true;
    ASSERT_TRUE(store->replace(first));
    const auto second = run(engine->enqueue(script(u"Second."_s)));
    ASSERT_TRUE(second && *second);
    run(engine->uploadWaitingSaves());
    ASSERT_EQ(api->saves.size(), 2);
    EXPECT_EQ(api->saves[0].mutationId, first.mutationId);
    // The first save lands as 2, so the second is sealed again on base 2 with a new mutation id
    // and lands as 3. Sent in the other order, the older text would end up on top.
    EXPECT_EQ(api->saves[1].baseRevision, 2);
    EXPECT_NE(api->saves[1].mutationId, (*second)->mutationId);
    EXPECT_EQ(store->record(documentId)->revision, 3);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

TEST_F(UploadTest, APassPublishesWhereItEnds)
{
    NativeCloudScriptSync sync(documentId, coordinator.make(store, api, copies));
    // Runs one pass and reads the status straight afterwards, so each expectation below covers a
    // single pass.
    const auto pass = [&] {
        run(sync.engine()->uploadWaitingSaves());
        return sync.status().kind;
    };
    saveRecord(1);
    EXPECT_EQ(pass(), Kind::Saved); // nothing waits: no request
    EXPECT_TRUE(api->saves.isEmpty());

    queueAt(1, script(u"Edit."_s));
    // Locked and signed out are tried in turn with the same save. Neither pass may reach the
    // service or touch the outbox.
    coordinator.locked = true;
    EXPECT_EQ(pass(), Kind::Locked);
    coordinator.locked = false;
    coordinator.token.reset();
    EXPECT_EQ(pass(), Kind::SignedOut);
    EXPECT_TRUE(api->saves.isEmpty());
    EXPECT_EQ(store->queued(documentId).size(), 1);

    coordinator.token = u"t"_s;
    // The account is usable again, so this pass does send, and the answer that the script is gone
    // ends it as removed with the text kept in a file.
    api->saveAnswers.append(NativeCloudSaveResult::gone());
    EXPECT_EQ(pass(), Kind::Removed);
    EXPECT_EQ(coordinator.orphanedFiles.size(), 1);
}

TEST_F(UploadTest, TwoMovedToSharedReportsTellTheCoordinatorOnce)
{
    // Several requests may each learn that the script became shared. The engine remembers the
    // first report, so the second call stays silent.
    run(engine->movedAway());
    run(engine->movedAway());
    EXPECT_EQ(coordinator.movedToShared, QStringList{documentId});
}

} // namespace
