/*
 * Exercises the object that stands between a script's window and its sync engine. Local edits go
 * in through submit, are sealed with the account key and land in the store's outbox; remote models
 * come back through applyIfUnchanged, which compares change counts before touching the window. The
 * fixture keeps the coordinator signed out, so queued saves stay in the outbox to be inspected.
 * Time is manual, and tests wait for drained() before they look at results, because sealing
 * finishes asynchronously.
 */
#include "cloud/sync/NativeCloudScriptSync.h"

#include "CloudEngineFixture.h"
#include "ScriptedCloudSyncAPI.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSyncError.h"
#include "cloud/sync/NativeCloudSyncContext.h"
#include "cloud/sync/NativeCloudSyncEngine.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "errors/NativeAnyError.h"
#include "errors/NativeCloudError.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <limits>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = NativeCloudScriptSyncStatus::Kind;

// Notes the name of each watched operation. It must still run the work, since the change to the
// window happens inside that call.
struct OperationLog : MainOperationWatch {
    void during(QLatin1StringView operation, const std::function<void()>& work) override
    {
        operations.append(QString(operation));
        work();
    }
    QStringList operations;
};

class CloudScriptSyncTest : public CloudEngineFixture {
protected:
    // Signed out: the pass each drain asks for leaves the queued saves where a test can see them.
    CloudScriptSyncTest() { coordinator.token = std::nullopt; }

    // The upload pass each drain asks for runs while the stand-in coordinator is still there.
    ~CloudScriptSyncTest() override
    {
        QCoreApplication::processEvents();
        // The engines are kept by shared pointer, so they can be waited for even after a test
        // dropped its sync object. Their pauses run on the manual clock, so it has to be moved
        // while polling; each engine gets at most ten seconds of real time.
        for (const auto& engine : m_engines) {
            QCoro::Task<> idle = engine->waitUntilIdle();
            QTest::qWaitFor(
                [&] {
                    m_clock->advance(0.020);
                    return idle.isReady();
                },
                10'000);
        }
    }

    NativeCloudSyncContext context()
    {
        NativeCloudSyncContext context = coordinator.make(store, m_api, copies);
        // Wraps the original key function to count calls and to let a test step in during a seal.
        // The original is copied into the capture before the member is overwritten, so the wrapper
        // does not call itself.
        context.key = [this, key = context.key] {
            ++m_keyCalls;
            if (m_onKey)
                std::exchange(m_onKey, nullptr)();
            return key();
        };
        return context;
    }

    // Engines are recorded here for the destructor to drain. A test that builds its sync object
    // directly has to add the engine itself.
    std::shared_ptr<NativeCloudScriptSync> makeSync()
    {
        auto sync = std::make_shared<NativeCloudScriptSync>(documentId, context(), m_clock);
        m_engines.append(sync->engine());
        return sync;
    }

    // A window's document showing `model`, bound to `sync`; deleted with the test unless a test does.
    ScreenplayDocument* window(const std::shared_ptr<NativeCloudScriptSync>& sync, const QuirewellDocumentModel& model)
    {
        ScreenplayDocumentServices services;
        services.clock = m_clock;
        services.watchdog = m_watchdog;
        // The model is set before the storage is attached, so showing it does not count as a local
        // change: tests rely on the count starting at 0.
        auto* document = new ScreenplayDocument(services, &m_documents);
        document->setInitialModel(model);
        CloudScriptStorage::moveIn(*document, sync);
        return document;
    }

    std::shared_ptr<ScriptedCloudSyncAPI> m_api = std::make_shared<ScriptedCloudSyncAPI>();
    QList<std::shared_ptr<NativeCloudSyncEngine>> m_engines;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<OperationLog> m_watchdog = std::make_shared<OperationLog>();
    int m_keyCalls = 0;
    std::function<void()> m_onKey; // runs once, inside the next call for the key
    // Parent of the windows. As the last member it is destroyed first, so open windows go before
    // the engines, clock and watchdog above.
    QObject m_documents;
};

TEST(NativeCloudScriptSyncError, DescriptionsSayThisComputer)
{
    const struct {
        NativeCloudScriptSyncError error;
        QString description;
    } cases[] = {
        {NativeCloudScriptSyncError::unavailable(u"Sign in first."_s), u"Sign in first."_s},
        {NativeCloudScriptSyncError::locked(), u"Unlock your scripts on this computer to save to Quirewell Cloud."_s},
        {NativeCloudScriptSyncError::notInCloud(), u"This script isn't in Quirewell Cloud."_s},
        {NativeCloudScriptSyncError::rolledBack(),
         u"Quirewell Cloud sent an older copy than this computer has. Your changes are kept here."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_EQ(NativeCloudScriptSyncError::unavailable(u"a"_s), NativeCloudScriptSyncError::unavailable(u"a"_s));
    // Equality includes the reason text, not just the kind of error.
    EXPECT_NE(NativeCloudScriptSyncError::unavailable(u"a"_s), NativeCloudScriptSyncError::unavailable(u"b"_s));
}

TEST_F(CloudScriptSyncTest, StartsSavedAndIdleWithItsEngineAttached)
{
    const auto sync = makeSync();

    EXPECT_EQ(sync->status(), NativeCloudScriptSyncStatus{});
    EXPECT_EQ(sync->statusLabel(), u"Saved to Quirewell Cloud"_s);
    EXPECT_FALSE(sync->lastSyncedAt() || sync->conflictNotice() || sync->updatedFromElsewhereAt());
    EXPECT_EQ(sync->waitingSaves(), 0);
    EXPECT_FALSE(sync->isPumping());
    EXPECT_EQ(sync->engine()->documentId(), documentId);
    // The engine refers back to its sync object, which is how it reaches the window for a
    // snapshot.
    EXPECT_EQ(sync->engine()->owner(), sync.get());
    EXPECT_EQ(sync->context().store, store);
}

TEST_F(CloudScriptSyncTest, OnlyTheLockedErrorChangesTheStatus)
{
    const struct {
        const char* name;
        NativeAnyError error;
        Kind status;
    } cases[] = {
        {"locked", NativeCloudScriptSyncError::locked(), Kind::Locked},
        {"not in the cloud", NativeCloudScriptSyncError::notInCloud(), Kind::Retrying},
        {"rolled back", NativeCloudScriptSyncError::rolledBack(), Kind::Retrying},
        {"unavailable", NativeCloudScriptSyncError::unavailable(u"No."_s), Kind::Retrying},
        {"another type", NativeCloudError::unauthorized(), Kind::Retrying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sync = makeSync();
        // Starts from Retrying because a new object is already Saved; an error that wrongly reset
        // the status would otherwise go unseen.
        sync->setStatus({Kind::Retrying, {}});

        sync->apply(c.error);

        EXPECT_EQ(sync->status().kind, c.status);
    }
}

// The count passed in is the one read when the remote model was fetched. If the writer has typed
// since, the counts differ and the model is turned down, leaving the text as it was.
TEST_F(CloudScriptSyncTest, ARemoteModelIsAppliedOnlyWhileTheWriterHasNotTyped)
{
    const QuirewellDocumentModel shown = script(u"Typed here."_s);
    const QuirewellDocumentModel remote = script(u"From the other computer."_s);
    const struct {
        const char* name;
        QuirewellDocumentModel model;
        qint64 sinceOffset; // from the window's current localChanges
        bool answer;
        QuirewellDocumentModel windowShows;
        bool notice;
    } cases[] = {
        {"a newer model", remote, 0, true, remote, true},
        {"the same model is applied without a notice", shown, 0, true, shown, false},
        {"only another id is no visible change",
         [&] {
             auto m = shown;
             m.id = u"other"_s;
             return m;
         }(),
         0, true, shown, false},
        {"a stale count keeps the writer's text", remote, -1, false, shown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sync = makeSync();
        ScreenplayDocument* document = window(sync, shown);
        // Raises the count to 1, so the stale case passes 0, a count that was valid before the
        // last edit.
        sync->countLocalChange();
        // Cleared after the window is set up, so only operations of the call under test are
        // compared.
        m_watchdog->operations.clear();

        const bool answer = sync->applyIfUnchanged(c.model, sync->localChanges() + c.sinceOffset);

        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(document->model().elements, c.windowShows.elements);
        // The window keeps its own id even when the applied model carries another.
        EXPECT_EQ(document->model().id, documentId);
        EXPECT_EQ(sync->updatedFromElsewhereAt().has_value(), c.notice);
        // Applying an identical model still runs the watched operation; only the notice is left
        // out. A refused model never gets as far as the operation.
        EXPECT_EQ(m_watchdog->operations, c.answer ? QStringList{u"cloud_apply"_s} : QStringList{});
        delete document;
    }
}

// With no window there is no text to protect, so the answer is true, but nothing is shown and no
// notice is raised.
TEST_F(CloudScriptSyncTest, WithTheWindowClosedARemoteModelCountsAsApplied)
{
    const auto sync = makeSync();
    delete window(sync, script(u"Typed."_s));

    EXPECT_TRUE(sync->applyIfUnchanged(script(u"Remote."_s), 0));

    EXPECT_FALSE(sync->updatedFromElsewhereAt().has_value());
    EXPECT_TRUE(m_watchdog->operations.isEmpty());
}

// The second notice takes over from the first. With notices at 0 and 3 seconds, the first timer
// comes due at 4 and must do nothing; the second clears the notice at 7.
TEST_F(CloudScriptSyncTest, TwoRemoteVersionsAreBothShownAndTheNoticeClearsOnceFourSecondsAfterTheSecond)
{
    const auto sync = makeSync();
    ScreenplayDocument* document = window(sync, script(u"Typed."_s));
    QSignalSpy notices(sync.get(), &NativeCloudScriptSync::updatedFromElsewhereAtChanged);
    const QDateTime start = m_clock->now();

    ASSERT_TRUE(sync->applyIfUnchanged(script(u"First remote."_s), sync->localChanges()));
    EXPECT_EQ(document->model().elements, script(u"First remote."_s).elements);
    m_clock->advance(3);
    ASSERT_TRUE(sync->applyIfUnchanged(script(u"Second remote."_s), sync->localChanges()));
    EXPECT_EQ(document->model().elements, script(u"Second remote."_s).elements);

    m_clock->advance(1); // four seconds after the first: the second still shows
    EXPECT_EQ(sync->updatedFromElsewhereAt(), start.addSecs(3));
    m_clock->advance(2.999);
    EXPECT_EQ(sync->updatedFromElsewhereAt(), start.addSecs(3));
    m_clock->advance(0.001);
    EXPECT_FALSE(sync->updatedFromElsewhereAt().has_value());
    // The signal is sent again for the second notice although one was already showing, because its
    // time changed from 0 to 3 seconds.
    EXPECT_EQ(notices.count(), 3); // shown, shown again, cleared once
    m_clock->advance(10);
    EXPECT_EQ(notices.count(), 3);
}

TEST_F(CloudScriptSyncTest, ANoticeTimerOutlivingItsSyncObjectEndsQuietly)
{
    auto sync = makeSync();
    sync->noteUpdatedFromElsewhere();

    sync.reset();
    // Passes the four-second mark with the object gone. The timer must notice that by itself; the
    // test passes if nothing is touched.
    m_clock->advance(5);
    QCoreApplication::processEvents();
}

TEST_F(CloudScriptSyncTest, HostSnapshotReadsTheWindowsModelAndChangesTogether)
{
    // An engine made without a sync object has no host, so it has nothing to take a snapshot of.
    NativeCloudSyncEngine unowned(documentId, context());
    EXPECT_FALSE(unowned.hostSnapshot().has_value());

    const auto sync = makeSync();
    EXPECT_FALSE(sync->engine()->hostSnapshot().has_value()); // no window yet

    ScreenplayDocument* document = window(sync, script(u"Shown."_s));
    sync->countLocalChange();
    sync->countLocalChange();
    const auto snapshot = sync->engine()->hostSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->model, document->model());
    // Model and count must belong to the same moment, as the count later decides whether a remote
    // model may replace this text.
    EXPECT_EQ(snapshot->changes, 2);

    delete document;
    EXPECT_FALSE(sync->engine()->hostSnapshot().has_value());
}

// Only the newest waiting submission is kept while a seal is running. "Two" is replaced by "Three"
// before its turn, yet its caller must still be answered, and in the order of submission.
TEST_F(CloudScriptSyncTest, AReplacedSubmissionGetsTheResultOfTheOneThatReplacedIt)
{
    saveRecord(std::nullopt);
    const auto sync = makeSync();
    QList<std::pair<QString, bool>> answered;
    auto answer = [&](const QString& name) {
        // The name is copied because the callback outlives the call that made it, while the list
        // is shared by all three.
        return [&answered, name](bool sealed) { answered.append({name, sealed}); };
    };

    m_onKey = [&] { // while the first is being sealed
        sync->submit(script(u"Two."_s), answer(u"two"_s));
        sync->submit(script(u"Three."_s), answer(u"three"_s));
    };

    int sealsWhenDrained = -1;
    // The key calls are read at the moment the pump drains, so calls made afterwards do not
    // distort the count of seals.
    QObject::connect(sync.get(), &NativeCloudScriptSync::pumpDrained, [&] { sealsWhenDrained = m_keyCalls; });

    sync->submit(script(u"One."_s), answer(u"one"_s));
    waitForTask(sync->drained());

    EXPECT_EQ(answered, (QList<std::pair<QString, bool>>{{u"one"_s, true}, {u"two"_s, true}, {u"three"_s, true}}));
    EXPECT_EQ(sealsWhenDrained, 2); // "two" was never sealed
    EXPECT_FALSE(sync->isPumping());
    const QList<NativeQueuedSave> queued = store->queued(documentId);
    ASSERT_EQ(queued.size(), 1); // the outbox folds the first into the newest
    EXPECT_EQ(sync->waitingSaves(), 1);
}

TEST_F(CloudScriptSyncTest, ASealWithoutTheAccountKeyAnswersFalseAndShowsLocked)
{
    saveRecord(std::nullopt);
    coordinator.locked = true;
    const auto sync = makeSync();
    // Left empty at first, so the comparison with false also proves that the callback ran.
    std::optional<bool> sealed;

    sync->submit(script(u"One."_s), [&](bool ok) { sealed = ok; });
    waitForTask(sync->drained());

    EXPECT_EQ(sealed, false);
    EXPECT_EQ(sync->status().kind, Kind::Locked);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

// Why the key is not at hand, and what the window's status says of a seal it refused.
struct SealRefusal {
    const char* name;
    NativeAnyError why;
    Kind shows;
};

// A refusal sticks: while the window's changes could not be sealed, an empty outbox does not mean
// that they are saved. The status falls back to Saved only after a later seal succeeds.
TEST_F(CloudScriptSyncTest, ARefusedSealKeepsItsReasonUntilASealGoesThrough)
{
    const QList<SealRefusal> cases{
        {"locked", NativeAnyError(NativeCloudScriptSyncError::locked()), Kind::Locked},
        {"update required", NativeAnyError(NativeCloudError::updateRequired()), Kind::NeedsUpdate},
        {"session ended", NativeAnyError(NativeCloudError::unauthorized()), Kind::SignedOut},
    };
    saveRecord(std::nullopt);
    for (const SealRefusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        NativeCloudSyncContext refusing = context();
        refusing.whyNoKey = [why = refusal.why] { return why; };
        const auto sync = std::make_shared<NativeCloudScriptSync>(documentId, refusing, m_clock);
        m_engines.append(sync->engine());
        // Set after the context is made, and again for each case, since the previous one unlocked
        // it. The key function looks at the lock on every call, so the same sync object goes from
        // refused to sealed.
        coordinator.locked = true;
        std::optional<bool> sealed;

        sync->submit(script(u"Refused."_s), [&](bool ok) { sealed = ok; });
        waitForTask(sync->drained());
        EXPECT_EQ(sealed, false);
        EXPECT_EQ(sync->status().kind, refusal.shows);
        // A pass with nothing in the outbox does not call the script saved while the window's changes wait.
        run(sync->engine()->sync());
        EXPECT_EQ(sync->status().kind, refusal.shows);
        EXPECT_TRUE(store->queued(documentId).isEmpty());

        // The key is back: the seal goes through, and saved means saved again.
        coordinator.locked = false;
        sync->submit(script(u"Sealed."_s), [&](bool ok) { sealed = ok; });
        waitForTask(sync->drained());
        EXPECT_EQ(sealed, true);
        sync->setStatus(NativeCloudScriptSyncStatus{Kind::Saved, {}});
        EXPECT_EQ(sync->status().kind, Kind::Saved);
        // Empties the outbox up to the highest possible sequence, because the store is shared by
        // the cases and the next one expects it empty after its refusal.
        store->removeQueued(documentId, std::numeric_limits<qint64>::max());
    }
}

TEST_F(CloudScriptSyncTest, ARefusedSealIsTheWindowsAndGoesWithIt)
{
    saveRecord(std::nullopt);
    coordinator.locked = true;
    const auto sync = makeSync();
    ScreenplayDocument* document = window(sync, script(u"One."_s));
    document->replaceElements({ScreenplayElement(1, u"action"_s, u"Typed while locked."_s)});
    document->scriptStorage().keepNow();
    waitForTask(sync->drained());
    ASSERT_EQ(sync->status().kind, Kind::Locked);
    // A failed seal leaves the window edited, so the text still counts as unsaved there.
    ASSERT_TRUE(document->isEdited());

    // The window lets go (it closed, or another took the script): nothing of its changes waits here.
    document->scriptStorage().detach();
    // Saved is accepted now although no seal ever went through, because the refusal went with the
    // window it concerned.
    sync->setStatus(NativeCloudScriptSyncStatus{Kind::Saved, {}});
    EXPECT_EQ(sync->status().kind, Kind::Saved);
}

TEST_F(CloudScriptSyncTest, ASubmissionLeftPendingByAClosedSyncObjectIsAnsweredFalse)
{
    saveRecord(std::nullopt);
    auto sync = makeSync();
    std::optional<bool> sealed;

    sync->submit(script(u"One."_s), [&](bool ok) { sealed = ok; });
    // Dropped straight after submitting, before the seal is done. The caller must hear false
    // instead of waiting forever, and nothing may reach the outbox.
    sync.reset();
    QTest::qWaitFor([&] { return sealed.has_value(); }, 1000);

    EXPECT_EQ(sealed, false);
    EXPECT_TRUE(store->queued(documentId).isEmpty());
}

// A close check waits on its continuation, so a newer save must not swallow the older one's
// callback. Both run, in order, while the outbox ends up with one save.
TEST_F(CloudScriptSyncTest, AWindowsCloseCheckWaitingOnAReplacedSealGoesOn)
{
    saveRecord(std::nullopt);
    const auto sync = makeSync();
    ScreenplayDocument* document = window(sync, script(u"One."_s));
    QStringList continued;

    document->replaceElements({ScreenplayElement(1, u"action"_s, u"Typed."_s)});
    document->scriptStorage().keepNow([&] { continued.append(u"close check"_s); });
    document->replaceElements({ScreenplayElement(1, u"action"_s, u"Typed again."_s)});
    document->scriptStorage().keepNow([&] { continued.append(u"autosave"_s); });
    waitForTask(sync->drained());

    EXPECT_EQ(continued, (QStringList{u"close check"_s, u"autosave"_s}));
    EXPECT_FALSE(document->isEdited());
    const QList<NativeQueuedSave> queued = store->queued(documentId);
    ASSERT_EQ(queued.size(), 1);
    const auto opened = waitForTask(sync->engine()->newestWaitingModel(coordinator.accountKey));
    // Two things can be missing: the read may fail, or it may succeed with no model waiting. Both
    // are ruled out before the text is read.
    ASSERT_TRUE(opened.has_value() && opened->has_value());
    EXPECT_EQ((*opened)->elements.first().text(), u"Typed again."_s);
}

// Edited means "not yet in the outbox", not "not yet uploaded": the flag clears while the save is
// still queued. One replacement of the elements counts as one local change.
TEST_F(CloudScriptSyncTest, AFlushedWindowIsUneditedOnceItsModelIsQueued)
{
    saveRecord(std::nullopt);
    const auto sync = makeSync();
    ScreenplayDocument* document = window(sync, script(u"One."_s));
    document->replaceElements({ScreenplayElement(1, u"action"_s, u"Typed while online."_s)});
    ASSERT_TRUE(document->isEdited());

    waitForTask(document->scriptStorage().flush());

    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(store->queued(documentId).size(), 1);
    EXPECT_EQ(sync->localChanges(), 1);
}

} // namespace
