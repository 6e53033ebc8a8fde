// Remote checks, upload passes one at a time, settling, and the version a window opens with, against
// scripted document endpoints and a real account on disk.
#include "CloudEngineFixture.h"
#include "ScriptedCloudSyncAPI.h"
#include "cloud/stores/NativeCloudCopy.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "support/ManualClock.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Kind = NativeCloudScriptSyncStatus::Kind;

// Joins a scripted API and a hand-moved clock with the base fixture's stores and coordinator into
// one engine. A test stores a starting state with syncedAt, sets the API's answers and runs an
// engine call, then compares the requests in api->calls, the record's revision and the status.
class CloudEngineChecksTest : public CloudEngineFixture {
protected:
    CloudEngineChecksTest()
    {
        // Set in the constructor body because it needs api and clock, which are ready by then, as
        // are the base fixture's members.
        sync = std::make_shared<NativeCloudScriptSync>(documentId, coordinator.make(store, api, copies), clock);
        engine = sync->engine();
    }

    // Whatever a test left running ends while the stand-in coordinator is still there.
    ~CloudEngineChecksTest() override
    {
        // Held saves have to be let go first: a pass stuck on one would never become idle, and the
        // wait below would run to its time limit. This happens before the base destructor takes
        // the coordinator away.
        api->release();
        QCoreApplication::processEvents();
        QCoro::Task<> idle = engine->waitUntilIdle();
        finishes(idle);
    }

    // The script as the service accepted it at `revision`: the record holds it sealed for that revision.
    void syncedAt(qint64 revision, const QuirewellDocumentModel& model)
    {
        // Seals with the engine itself, then replaces the content in the record that saveRecord
        // made. A failed ASSERT here ends only this helper, not the test that called it.
        const NativeSealedDocument sealed = sealedAt(revision, model);
        NativeCloudScriptRecord record = saveRecord(revision);
        record.contentCt = sealed.contentCt;
        record.metaCt = sealed.metaCt;
        ASSERT_TRUE(store->save(record).has_value());
    }

    // The revision is an input of the seal, so the same model has to be sealed again for each
    // revision it should appear at.
    NativeSealedDocument sealedAt(qint64 revision, const QuirewellDocumentModel& model)
    {
        auto sealed = run(engine->seal(model, revision, wrappedDek, coordinator.accountKey));
        EXPECT_TRUE(sealed.has_value());
        return *sealed;
    }

    // A service row that the engine can open, since it is sealed with the coordinator's account
    // key. The time is fixed; the tests check only that a synced time was noted.
    NativeCloudRow rowAt(qint64 revision, const QuirewellDocumentModel& model)
    {
        const NativeSealedDocument sealed = sealedAt(revision, model);
        return {documentId, revision, u"2026-05-06T07:08:09Z"_s,
                NativeCloudRow::Sealed{sealed.wrappedDek, sealed.contentCt, sealed.metaCt}};
    }

    // Opens a document on the script with `model` as its starting content, attached to the same
    // sync object the engine reports to. Passing the model the record holds gives an unedited
    // window, another one an edited window. The document belongs to `documents`, so one that a
    // failed test doesn't delete still goes with the fixture.
    ScreenplayDocument* window(const QuirewellDocumentModel& model)
    {
        ScreenplayDocumentServices services;
        services.clock = clock;
        auto* document = new ScreenplayDocument(services, &documents);
        document->setInitialModel(model);
        CloudScriptStorage::moveIn(*document, sync);
        return document;
    }

    // Empty both when there is no record and when the record has no accepted revision; a test that
    // cares about the difference has to ask the store.
    std::optional<qint64> recordRevision() const
    {
        const auto record = store->record(documentId);
        return record ? record->revision : std::nullopt;
    }

    // Processes events until `task` ends, moving the clock on 20 ms at each look; false if it never does.
    bool finishes(QCoro::Task<>& task)
    {
        return QTest::qWaitFor(
            [&] {
                // Waits that run on the manual clock don't end as real time passes, so the clock
                // has to move along with the polling.
                clock->advance(0.020);
                return task.isReady();
            },
            10'000);
    }

    std::shared_ptr<ScriptedCloudSyncAPI> api = std::make_shared<ScriptedCloudSyncAPI>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<NativeCloudScriptSync> sync;
    std::shared_ptr<NativeCloudSyncEngine> engine;
    // Declared last and therefore destroyed first, so leftover windows are gone before the sync
    // and the engine are released.
    QObject documents;
};

// An announcement is worth a request only if it is above the record's revision: with the record at
// 5, neither 5 nor 3 asks. Without an accepted revision, a key or a token, no check can do
// anything.
TEST_F(CloudEngineChecksTest, AChecksThatCannotFindAnythingNewAsksNothing)
{
    // An empty recordAt still saves a record, one without a revision. An empty atLeast asks for a
    // full check instead of one for an announced revision.
    const struct {
        const char* name;
        std::optional<qint64> recordAt;
        std::optional<qint64> atLeast;
        bool locked;
        bool signedOut;
    } cases[] = {
        {"an announced revision the record holds", 5, 5, false, false},
        {"an announced revision below the record's", 5, 3, false, false},
        {"a script the service never accepted", std::nullopt, std::nullopt, false, false},
        {"an announcement for a script never accepted", std::nullopt, 3, false, false},
        {"locked", 5, std::nullopt, true, false},
        {"signed out", 5, 6, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api->calls.clear();
        saveRecord(c.recordAt);
        coordinator.locked = c.locked;
        coordinator.token = c.signedOut ? std::nullopt : std::optional(u"test-token"_s);

        run(engine->checkForChanges(c.atLeast));

        EXPECT_TRUE(api->calls.isEmpty()) << api->calls.join(u',').toStdString();
        // A check that doesn't run leaves the status as it was, also when locked or signed out.
        EXPECT_EQ(sync->status().kind, Kind::Saved);
    }
}

TEST_F(CloudEngineChecksTest, AnUnchangedRevisionEndsSavedOrSendsWhatWaits)
{
    syncedAt(5, script(u"Synced."_s));
    api->revisionAnswer = 5;
    // Set by hand so that the return to Saved is visible; the status would otherwise have read
    // Saved from the start.
    sync->setStatus({Kind::Offline, {}});

    run(engine->checkForChanges(std::nullopt));
    EXPECT_EQ(api->calls, QStringList{u"revision"_s});
    EXPECT_EQ(sync->status().kind, Kind::Saved);

    api->calls.clear();
    // The enqueued script waits until the check has confirmed revision 5, then goes up in the same
    // run and the record moves to 6. Nothing calls sync() here.
    ASSERT_TRUE(run(engine->enqueue(script(u"Typed offline."_s))).has_value());
    run(engine->checkForChanges(std::nullopt));
    EXPECT_EQ(api->calls, (QStringList{u"revision"_s, u"save"_s}));
    EXPECT_EQ(recordRevision(), 6);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

// A missing revision alone proves nothing, so the engine asks for the row as well before it drops
// the record. Here the row is still there at 5, and everything stays.
TEST_F(CloudEngineChecksTest, OnlyAMissingRevisionAndAMissingRowMeanTheScriptIsGone)
{
    syncedAt(5, script(u"Synced."_s));
    api->revisionAnswer = std::nullopt;
    api->rowAnswer = rowAt(5, script(u"Synced."_s));

    run(engine->checkForChanges(std::nullopt));
    EXPECT_EQ(api->calls, (QStringList{u"revision"_s, u"row"_s}));
    EXPECT_EQ(recordRevision(), 5);
    EXPECT_EQ(sync->status().kind, Kind::Saved);

    api->calls.clear();
    api->rowAnswer = std::nullopt;
    run(engine->checkForChanges(std::nullopt));
    EXPECT_EQ(api->calls, (QStringList{u"revision"_s, u"row"_s}));
    // With the row missing too, the record goes and the status tells the window that the script
    // was removed.
    EXPECT_FALSE(store->record(documentId).has_value());
    EXPECT_EQ(sync->status().kind, Kind::Removed);
}

TEST_F(CloudEngineChecksTest, ANewerRowWithNothingLocalIsAdoptedAtOnce)
{
    syncedAt(5, script(u"Synced."_s));
    const QuirewellDocumentModel remote = script(u"Written on the other computer."_s);
    api->revisionAnswer = 7;
    api->rowAnswer = rowAt(7, remote);
    // Opens the row through the engine to get the model as a window would receive it, for the
    // enqueue at the end.
    const auto opened = run(engine->open(*api->rowAnswer.value(), coordinator.accountKey));
    ASSERT_TRUE(opened.has_value());

    run(engine->checkForChanges(7));

    // Revision 7 is above the record's 5, so the row is fetched after the revision and both the
    // record and the local copy move to 7.
    EXPECT_EQ(api->calls, (QStringList{u"revision"_s, u"row"_s}));
    EXPECT_EQ(recordRevision(), 7);
    ASSERT_TRUE(copies->copy(documentId).has_value());
    EXPECT_EQ(copies->copy(documentId)->revision, 7);
    EXPECT_TRUE(sync->lastSyncedAt().has_value());
    EXPECT_EQ(sync->status().kind, Kind::Saved);
    // The engine knows the remote model is in the cloud: the window's next save of it queues nothing.
    const auto queued = run(engine->enqueue(*opened));
    ASSERT_TRUE(queued.has_value());
    // The outer value says that the enqueue worked, the inner one is the queued save. It is empty
    // because the model matches what the cloud holds, so adopting a row doesn't cause an upload of
    // the same content.
    EXPECT_FALSE(queued->has_value());
}

// The remote change is in element 1 and the local one in element 2. They don't overlap, so a merge
// must keep both, and losing either shows which side was overwritten.
TEST_F(CloudEngineChecksTest, ANewerRowReachesAnUneditedWindowAtOnceAndIsMergedIntoAnEditedOne)
{
    QuirewellDocumentModel base = script(u"Synced."_s);
    base.elements.append(ScreenplayElement(3, u"action"_s, u"Second line."_s));
    QuirewellDocumentModel remote = base;
    remote.elements[1].setText(u"Synced, then changed there."_s);
    QuirewellDocumentModel edited = base;
    edited.elements[2].setText(u"Second line, changed here."_s);

    {
        SCOPED_TRACE("unedited");
        syncedAt(5, base);
        ScreenplayDocument* document = window(base);
        api->revisionAnswer = 6;
        api->rowAnswer = rowAt(6, remote);

        run(engine->checkForChanges(std::nullopt));

        EXPECT_EQ(document->model().elements, remote.elements);
        EXPECT_TRUE(sync->updatedFromElsewhereAt().has_value());
        EXPECT_EQ(recordRevision(), 6);
        EXPECT_TRUE(store->queued(documentId).isEmpty());
        // Both blocks share one sync, so this window has to go before the next one is attached.
        delete document;
    }
    {
        SCOPED_TRACE("edited");
        api->calls.clear();
        // Puts the record back from 6 to 5, which makes the service's revision 6 newer again.
        syncedAt(5, base);
        ScreenplayDocument* document = window(edited);
        api->revisionAnswer = 6;
        api->rowAnswer = rowAt(6, remote);

        run(engine->checkForChanges(std::nullopt));

        ASSERT_EQ(document->model().elements.size(), 3);
        EXPECT_EQ(document->model().elements[1].text(), u"Synced, then changed there."_s);
        EXPECT_EQ(document->model().elements[2].text(), u"Second line, changed here."_s);
        EXPECT_EQ(api->calls.first(), u"revision"_s);
        EXPECT_TRUE(api->calls.contains(u"save"_s)); // the merged script goes up at the tail
        // The row was taken at 6 and the merged script was saved on top of it, which gives 7.
        EXPECT_EQ(recordRevision(), 7);
        delete document;
    }
}

// Without a window, the waiting save alone counts as local work. Adopting the row as it is would
// lose it.
TEST_F(CloudEngineChecksTest, ANewerRowIsMergedWhileASaveWaitsEvenWithoutAWindow)
{
    QuirewellDocumentModel base = script(u"Synced."_s);
    base.elements.append(ScreenplayElement(3, u"action"_s, u"Second line."_s));
    QuirewellDocumentModel remote = base;
    remote.elements[1].setText(u"Changed there."_s);
    QuirewellDocumentModel local = base;
    local.elements[2].setText(u"Changed here."_s);
    syncedAt(5, base);
    ASSERT_TRUE(run(engine->enqueue(local)).has_value());
    api->revisionAnswer = 6;
    api->rowAnswer = rowAt(6, remote);

    run(engine->checkForChanges(std::nullopt));

    // No document is open to look at, so the merged script is read back the way a new window would
    // get it.
    const auto opened = run(engine->latestModel());
    ASSERT_TRUE(opened.has_value());
    ASSERT_EQ(opened->elements.size(), 3);
    EXPECT_EQ(opened->elements[1].text(), u"Changed there."_s);
    EXPECT_EQ(opened->elements[2].text(), u"Changed here."_s);
}

TEST_F(CloudEngineChecksTest, AnnouncementsDuringAPassCollapseIntoOneCheckForTheHighest)
{
    syncedAt(5, script(u"Synced."_s));
    ASSERT_TRUE(run(engine->enqueue(script(u"Typed."_s))).has_value());
    api->holdSaves = true;
    api->revisionAnswer = 6;

    // The save is held, so this pass stays in the middle of its work until release(). The wait
    // makes sure that the request is out before the calls below arrive.
    QCoro::Task<> pass = engine->sync();
    QTest::qWaitFor([&] { return api->calls.size() == 1; });
    // Returns while the pass is still held; the announcement is only noted. Of 12 and 9 the higher
    // one is kept, whichever comes first.
    run(engine->checkForChanges(12));
    run(engine->checkForChanges(9));
    run(engine->checkForChanges(std::nullopt)); // dropped, not deferred
    // QCoro coroutines start when called and keep running after their task is dropped, so these
    // requests count without being awaited.
    engine->sync();
    engine->sync();
    EXPECT_EQ(api->calls, QStringList{u"save"_s});

    api->release();
    ASSERT_TRUE(finishes(pass));

    // One more pass was asked for but nothing waited; then one check, for 12.
    EXPECT_EQ(api->calls, (QStringList{u"save"_s, u"revision"_s}));
    EXPECT_EQ(recordRevision(), 6);
}

TEST_F(CloudEngineChecksTest, PassesAskedForDuringAPassBecomeOneMorePassWhenSavesStillWait)
{
    syncedAt(5, script(u"Synced."_s));
    ASSERT_TRUE(run(engine->enqueue(script(u"First."_s))).has_value());
    api->holdSaves = true;

    QCoro::Task<> pass = engine->sync();
    QTest::qWaitFor([&] { return api->calls.size() == 1; });
    // Queued while the first save is on its way, so it can't be part of that request.
    ASSERT_TRUE(run(engine->enqueue(script(u"Second."_s))).has_value());
    for (int i = 0; i < 5; ++i)
        run(engine->sync());
    api->release();
    ASSERT_TRUE(finishes(pass));

    // Five requests gave one further pass, not five: the first save moved the record from 5 to 6,
    // the second to 7.
    EXPECT_EQ(api->calls, (QStringList{u"save"_s, u"save"_s}));
    EXPECT_EQ(recordRevision(), 7);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

TEST_F(CloudEngineChecksTest, SettleWaitsForARunningPassThenRunsItsOwnAndOneFullCheck)
{
    syncedAt(5, script(u"Synced."_s));
    ASSERT_TRUE(run(engine->enqueue(script(u"Typed."_s))).has_value());
    api->holdSaves = true;
    api->revisionAnswer = 6;

    QCoro::Task<> pass = engine->sync();
    QTest::qWaitFor([&] { return api->calls.size() == 1; });
    QCoro::Task<> settling = engine->settle();
    // Moves the clock 0.1 s in five steps and lets events run, so a settle that didn't wait for
    // the held pass would have gone on by now.
    for (int step = 0; step < 5; ++step) {
        QCoreApplication::processEvents();
        clock->advance(0.020);
    }
    EXPECT_FALSE(settling.isReady());
    EXPECT_EQ(api->calls, QStringList{u"save"_s});

    api->release();
    ASSERT_TRUE(finishes(settling));

    // Only settling was waited for; the older pass has to be over by the time it ends.
    EXPECT_TRUE(pass.isReady());
    // Settling's own pass finds an empty queue and sends nothing. The full check then asks for the
    // revision and gets 6, the same as the record.
    EXPECT_EQ(api->calls, (QStringList{u"save"_s, u"revision"_s}));
    EXPECT_EQ(sync->status().kind, Kind::Saved);
}

// ---- The version a window opens with

class CloudEngineLatestTest : public CloudEngineChecksTest {};

// The record is sealed, so without the key there is nothing to open. The call fails with the
// locked error before it asks the service.
TEST_F(CloudEngineLatestTest, WithoutTheAccountKeyNothingIsAsked)
{
    syncedAt(5, script(u"Synced."_s));
    coordinator.locked = true;

    const auto latest = run(engine->latestModel());

    ASSERT_FALSE(latest.has_value());
    ASSERT_TRUE(latest.error().as<NativeCloudScriptSyncError>());
    EXPECT_EQ(*latest.error().as<NativeCloudScriptSyncError>(), NativeCloudScriptSyncError::locked());
    EXPECT_TRUE(api->calls.isEmpty());
}

// Walks the order in which the sources are tried. A waiting save wins without a request. Then
// comes the service's row, unless it is older than the record: 9 against 9 is taken, 7 against 9
// is dropped. After that the copy beats the record only if it is newer, as 5 against 4, or if the
// record has no content, as 3 against 4. With none of them, opening fails.
TEST_F(CloudEngineLatestTest, TheServiceRowTheWaitingSaveTheCopyOrTheRecord)
{
    const QuirewellDocumentModel service = script(u"At the service."_s);
    const QuirewellDocumentModel recorded = script(u"In the record."_s);
    const QuirewellDocumentModel copied = script(u"In the local copy."_s);
    const QuirewellDocumentModel waiting = script(u"Waiting to be sent."_s);
    // notAsked and unknown script the same empty answer; what differs is whether the case expects
    // a row request in `calls`.
    enum class Service {
        notAsked,
        row,
        unknown,
        offline
    };
    struct Case {
        const char* name;
        std::optional<qint64> record; // revision of a record holding `recorded`; none: no record
        bool recordContent;
        std::optional<qint64> copy; // revision of a local copy holding `copied`
        bool waits;
        bool signedIn;
        Service service;
        qint64 rowRevision; // of the service's row holding `service`
        QString answer;     // the opened model's action, or empty for notInCloud
        // Each case starts at Retrying, so that value here means the status wasn't touched.
        Kind status;
        QStringList calls;
    };
    const Case cases[] = {
        {"a row at the record's revision is taken",
         9,
         true,
         {},
         false,
         true,
         Service::row,
         9,
         u"At the service."_s,
         Kind::Saved,
         {u"row"_s}},
        {"an older row is dropped",
         9,
         true,
         {},
         false,
         true,
         Service::row,
         7,
         u"In the record."_s,
         Kind::Retrying,
         {u"row"_s}},
        {"a row for a script without a record",
         {},
         true,
         {},
         false,
         true,
         Service::row,
         0,
         u"At the service."_s,
         Kind::Saved,
         {u"row"_s}},
        {"a waiting save wins without a request",
         9,
         true,
         {},
         true,
         true,
         Service::row,
         12,
         u"Waiting to be sent."_s,
         Kind::Retrying,
         {}},
        {"signed out: the record",
         4,
         true,
         4,
         false,
         false,
         Service::notAsked,
         0,
         u"In the record."_s,
         Kind::Retrying,
         {}},
        {"a newer copy", 4, true, 5, false, false, Service::notAsked, 0, u"In the local copy."_s, Kind::Retrying, {}},
        {"a copy over a record without content",
         4,
         false,
         3,
         false,
         false,
         Service::notAsked,
         0,
         u"In the local copy."_s,
         Kind::Retrying,
         {}},
        {"unknown at the service, with a record",
         4,
         true,
         {},
         false,
         true,
         Service::unknown,
         0,
         u"In the record."_s,
         Kind::Retrying,
         {u"row"_s}},
        {"unknown at the service and here",
         {},
         true,
         {},
         false,
         true,
         Service::unknown,
         0,
         QString(),
         Kind::Retrying,
         {u"row"_s}},
        {"offline", 4, true, {}, false, true, Service::offline, 0, u"In the record."_s, Kind::Offline, {u"row"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the record, the queue and the copy of the previous case go
        // first. The largest qint64 as the bound takes everything that is queued.
        store->removeRecord(documentId);
        store->removeQueued(documentId, std::numeric_limits<qint64>::max());
        copies->remove(documentId);
        api->calls.clear();
        sync->setStatus({Kind::Retrying, {}});
        coordinator.token = c.signedIn ? std::optional(u"test-token"_s) : std::nullopt;
        if (c.record) {
            if (c.recordContent)
                syncedAt(*c.record, recorded);
            else
                saveRecord(*c.record);
        }
        if (c.copy) {
            // The copy is sealed for its own revision, not the record's, and is kept under the
            // account's user id.
            const NativeSealedDocument sealed = sealedAt(*c.copy, copied);
            run(engine->keepCopy(sealed, *c.copy, coordinator.accountKey.userId));
        }
        if (c.waits)
            ASSERT_TRUE(run(engine->enqueue(waiting)).has_value());
        switch (c.service) {
        case Service::notAsked:
        case Service::unknown:
            api->rowAnswer = std::nullopt;
            break;
        case Service::row:
            api->rowAnswer = rowAt(c.rowRevision, service);
            break;
        case Service::offline:
            // A failed host lookup is a network error and not an answer from the service; this is
            // the one case that ends Offline.
            api->rowAnswer = std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError}));
            break;
        }

        const auto latest = run(engine->latestModel());

        if (c.answer.isEmpty()) {
            ASSERT_FALSE(latest.has_value());
            EXPECT_TRUE(latest.error().as<NativeCloudScriptSyncError>());
        } else {
            ASSERT_TRUE(latest.has_value());
            // Each source holds a different text in this element, so the text shows which one was
            // opened.
            EXPECT_EQ(latest->elements[1].text(), c.answer);
        }
        EXPECT_EQ(api->calls, c.calls);
        EXPECT_EQ(sync->status().kind, c.status);
    }
}

// Opening with a newer row also stores it: the record goes from 9 to 10 and a copy at 10 is
// written, so a later opening without the service doesn't fall back to the older text.
TEST_F(CloudEngineLatestTest, TakingTheRowBringsTheRecordAndTheCopyUpToDate)
{
    syncedAt(9, script(u"In the record."_s));
    api->rowAnswer = rowAt(10, script(u"At the service."_s));

    ASSERT_TRUE(run(engine->latestModel()).has_value());

    EXPECT_EQ(recordRevision(), 10);
    ASSERT_TRUE(copies->copy(documentId).has_value());
    EXPECT_EQ(copies->copy(documentId)->revision, 10);
    EXPECT_TRUE(sync->lastSyncedAt().has_value());
}

} // namespace
