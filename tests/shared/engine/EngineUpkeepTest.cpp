/*
 * Drives the engine's failure, status and save-timer steps one at a time through Probe, then reads
 * the resulting fields and events. Each test builds its engine from an EngineParts, whose manual
 * clock moves only when a test advances it, so delays can be compared exactly and the clock's
 * pending count shows which timers are armed. Probe calls wait for their step on the engine's
 * thread, so the state is settled enough to read when they return. Events arrive by queue, so a
 * test that checks them must create its EventLog before the step and drain it before reading.
 */
#include "EngineTestSupport.h"

#include "crypto/E2EEError.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

NativeAnyError offline()
{
    return NativeAnyError(NativeSharedSyncError::offline());
}

// The message is the same for every refusal, so cases built with this differ only by their code.
NativeAnyError refused(NativeCollaborationCode code)
{
    return NativeAnyError(NativeSharedSyncError::refused(code, u"refused"_s));
}

} // namespace

TEST(EngineUpkeep, EachRetryWaitsTwiceAsLongUpToAMinute)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    // The delay doubles from 1 second; after 32 the next would be 64, which is cut to 60, and the
    // second 60 shows that it stays there.
    for (const double expected : {1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}) {
        // The retry that was armed has come and gone; the delay is kept until an upload succeeds.
        Probe::cancelRetry(*engine);
        // Without the cancel before it, the retry armed in the last round would still be pending
        // and would keep its earlier time.
        Probe::uploadFailed(*engine, offline());
        const auto retry = Probe::seen(*engine);
        EXPECT_EQ(retry.retryDelay, expected);
        EXPECT_EQ(retry.retryInMs, qint64(expected * 1000));
        // Being offline sets no earliest send time; that comes from a wait the service names.
        EXPECT_EQ(retry.notBeforeInMs, 0);
        EXPECT_EQ(retry.uploadHold, NativeSharedSyncStatus::offline);
        EXPECT_EQ(parts.clock->pendingCount(), 1);
    }
}

// The delay for the next retry and the time of the armed retry are separate: each failure doubles
// the first, while the second moves only for a longer wait asked by the service.
TEST(EngineUpkeep, AFailureWhileARetryIsPendingKeepsItUnlessTheServiceAsksForLonger)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    Probe::uploadFailed(*engine, offline());
    Probe::uploadFailed(*engine, offline());
    Probe::uploadFailed(*engine, offline());
    auto retry = Probe::seen(*engine);
    // Three failures take the delay through 1, 2 and 4 seconds, yet the timer armed by the first
    // still fires after 1 second, since the clock has not moved.
    EXPECT_EQ(retry.retryDelay, 4.0);
    EXPECT_EQ(retry.retryInMs, 1000);
    EXPECT_EQ(parts.clock->pendingCount(), 1);

    // Without a retry-after a rate limit is like any failure.
    Probe::uploadFailed(*engine, NativeAnyError(NativeSharedSyncError::rateLimited(std::nullopt)));
    retry = Probe::seen(*engine);
    EXPECT_EQ(retry.retryDelay, 8.0);
    EXPECT_EQ(retry.retryInMs, 1000);

    // Ninety seconds is later than the pending 1 second, so the retry is moved out to it and sends
    // are held back as long. The delay still doubles, from 8 to 16, and is not set to 90.
    Probe::uploadFailed(*engine, NativeAnyError(NativeSharedSyncError::rateLimited(90)));
    retry = Probe::seen(*engine);
    EXPECT_EQ(retry.retryDelay, 16.0);
    EXPECT_EQ(retry.retryInMs, 90'000);
    EXPECT_EQ(retry.notBeforeInMs, 90'000);
    // The longer retry replaces the earlier one; two pending timers would mean the first could
    // still fire too soon.
    EXPECT_EQ(parts.clock->pendingCount(), 1);
}

TEST(EngineUpkeep, UploadFailuresBecomeHoldsRemovalOrBackOff)
{
    struct Case {
        const char* name;
        NativeAnyError error;
        std::optional<NativeSharedSyncStatus> uploadHold;
        std::optional<NativeSharedSyncStatus> pullHold;
        bool retryArmed;
        bool logged;
    };
    // A halt lands in the pull hold even though an upload raised it, and it arms no retry. Trash
    // holds uploads, also with no retry. The rest count as offline and are retried, and only the
    // error of an unknown type is logged.
    const QList<Case> table{
        {"halt", Probe::halt(NativeSharedSyncStatus::waitingForKey), std::nullopt,
         NativeSharedSyncStatus::waitingForKey, false, false},
        {"in trash", refused(NativeCollaborationCode::scriptInTrash), NativeSharedSyncStatus::inTrash, std::nullopt,
         false, false},
        {"other refusal", refused(NativeCollaborationCode::keyRotated), NativeSharedSyncStatus::offline, std::nullopt,
         true, false},
        {"server", NativeAnyError(NativeSharedSyncError::server(500)), NativeSharedSyncStatus::offline, std::nullopt,
         true, false},
        {"transport", NativeAnyError(NativeURLError{QNetworkReply::ConnectionRefusedError}),
         NativeSharedSyncStatus::offline, std::nullopt, true, false},
        {"unknown", NativeAnyError(E2EEError{E2EEError::Reason::malformed, QString()}), NativeSharedSyncStatus::offline,
         std::nullopt, true, true},
    };
    for (const Case& c : table) {
        EngineParts parts;
        auto options = parts.options();
        QList<NativeSharedProblem> problems;
        // The lambda keeps a reference to the list, which is declared before the engine and so is
        // destroyed after it.
        options.log = [&problems](const NativeSharedProblem& problem) { problems.append(problem); };
        auto engine = NativeSharedDocumentEngine::make(options);

        Probe::uploadFailed(*engine, c.error);

        const auto seen = Probe::seen(*engine);
        EXPECT_EQ(seen.uploadHold, c.uploadHold) << c.name;
        EXPECT_EQ(seen.pullHold, c.pullHold) << c.name;
        EXPECT_EQ(parts.clock->pendingCount(), c.retryArmed ? 1 : 0) << c.name;
        EXPECT_EQ(problems,
                  c.logged ? QList<NativeSharedProblem>{{NativeSharedProblem::Kind::uploadFailed}}
                           : QList<NativeSharedProblem>())
            << c.name;
        EXPECT_FALSE(engine->removed()) << c.name;
    }
}

TEST(EngineUpkeep, PullFailuresBecomeHoldsAndTheRestIsPassedOn)
{
    struct Case {
        const char* name;
        NativeAnyError error;
        bool handled;
        std::optional<NativeSharedSyncStatus> pullHold;
    };
    // Service, transport and store errors all become an offline hold. The last error is none of
    // these, so it sets no hold and is reported as not handled, leaving it to the caller.
    const QList<Case> table{
        {"halt", Probe::halt(NativeSharedSyncStatus::needsUpdate), true, NativeSharedSyncStatus::needsUpdate},
        {"service", refused(NativeCollaborationCode::snapshotStale), true, NativeSharedSyncStatus::offline},
        {"transport", NativeAnyError(NativeURLError{}), true, NativeSharedSyncStatus::offline},
        {"store", NativeAnyError(NativeSharedStoreError::unavailable()), true, NativeSharedSyncStatus::offline},
        {"other", NativeAnyError(E2EEError{E2EEError::Reason::malformed, QString()}), false, std::nullopt},
    };
    for (const Case& c : table) {
        EngineParts parts;
        auto engine = NativeSharedDocumentEngine::make(parts.options());
        EXPECT_EQ(Probe::failed(*engine, c.error), c.handled) << c.name;
        EXPECT_EQ(Probe::seen(*engine).pullHold, c.pullHold) << c.name;
        // Unlike a failed upload, a failed pull arms no retry here.
        EXPECT_EQ(parts.clock->pendingCount(), 0) << c.name;
    }
}

TEST(EngineUpkeep, RemovalEmptiesTheEngineSaysRemovedOnceAndStopsTheTimers)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    EventLog log(*engine);
    // This state gives removal something to undo: a readable script, an unsent change that cannot
    // be sealed, and unsaved work. The next two calls add a "not durable" event and an armed save
    // timer.
    Probe::apply(*engine, {.opening = false, .readable = true, .unsealable = true, .dirty = true, .unsent = 1});
    Probe::updateDurability(*engine);
    Probe::scheduleSave(*engine);
    EXPECT_EQ(parts.clock->pendingCount(), 1);

    Probe::uploadFailed(*engine, refused(NativeCollaborationCode::notAMember));
    Probe::failed(*engine, refused(NativeCollaborationCode::notAMember));
    log.drain();

    EXPECT_TRUE(engine->removed());
    EXPECT_FALSE(engine->isReadable());
    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::removed);
    EXPECT_EQ(engine->memoryOnly(), 0);
    EXPECT_TRUE(engine->durable());
    EXPECT_EQ(parts.clock->pendingCount(), 0);
    QStringList kinds;
    for (const auto& event : log.events) {
        if (const auto* status = std::get_if<NativeSharedEngineEvent::Status>(&event.value))
            kinds << rawValue(status->status);
        else if (const auto* storage = std::get_if<NativeSharedEngineEvent::Storage>(&event.value))
            kinds << (storage->durable ? u"durable"_s : u"not durable"_s);
        else if (std::holds_alternative<NativeSharedEngineEvent::Removed>(event.value))
            kinds << u"removed event"_s;
    }
    // Removal reports storage as durable again, then the status, then the removed event. The
    // second refusal adds nothing.
    EXPECT_EQ(kinds, (QStringList{u"not durable"_s, u"durable"_s, u"removed"_s, u"removed event"_s}));
    const auto seen = Probe::seen(*engine);
    // Seen sets this only when a document exists and has no heads, so the engine must still hold a
    // document, but an empty one.
    EXPECT_TRUE(seen.documentEmpty);
    // Removed twice (upload and pull both heard it): purged once.
    EXPECT_EQ(parts.store->purges(), 1);
    EXPECT_EQ(seen.unsent, 0);
    EXPECT_FALSE(seen.dirty);
}

// A hold's rank depends on its value and not on whether the pull or the upload set it.
TEST(EngineUpkeep, TheStatusIsTheFirstHoldInOrderElseWhatWaits)
{
    using S = NativeSharedSyncStatus;
    struct Case {
        const char* name;
        std::optional<S> pullHold;
        std::optional<S> uploadHold;
        bool unsealable;
        bool selfCheckFailed;
        bool readable;
        qint64 unsent;
        qint64 seq;
        qint64 serverSeq;
        S status;
    };
    // With the pull offline and the upload waiting for a key, the key wins. A change too large
    // outranks a failed self-check, which outranks an offline hold. With no holds, sequence 4
    // against the server's 5 means saving, and 5 against 5 means saved.
    const QList<Case> table{
        {"upload hold first in order", S::offline, S::waitingForKey, false, false, true, 0, 0, 0, S::waitingForKey},
        {"read-only before waiting", S::waitingForKey, S::readOnlyPending, false, false, true, 0, 0, 0,
         S::readOnlyPending},
        {"in trash before read-only", S::readOnlyPending, S::inTrash, false, false, true, 0, 0, 0, S::inTrash},
        {"needs update first of all", S::needsUpdate, S::offline, true, true, true, 0, 0, 0, S::needsUpdate},
        {"too large change", std::nullopt, std::nullopt, true, false, true, 0, 0, 0, S::tooLarge},
        {"too large before unreadable", std::nullopt, std::nullopt, true, true, true, 0, 0, 0, S::tooLarge},
        {"failed self-check", std::nullopt, S::offline, false, true, true, 0, 0, 0, S::snapshotUnreadable},
        {"hold while unreadable", S::offline, std::nullopt, false, false, false, 0, 0, 0, S::offline},
        {"nothing while unreadable", std::nullopt, std::nullopt, false, false, false, 1, 0, 0, S::opening},
        {"unsent change", std::nullopt, std::nullopt, false, false, true, 1, 0, 0, S::saving},
        {"rows not applied", std::nullopt, std::nullopt, false, false, true, 0, 4, 5, S::saving},
        {"all done", std::nullopt, std::nullopt, false, false, true, 0, 5, 5, S::saved},
    };
    for (const Case& c : table) {
        EngineParts parts;
        auto engine = NativeSharedDocumentEngine::make(parts.options());
        EventLog log(*engine);
        // Nothing is published while opening, whatever the holds.
        Probe::apply(*engine,
                     {.opening = true,
                      .readable = c.readable,
                      .unsealable = c.unsealable,
                      .selfCheckFailed = c.selfCheckFailed,
                      .pullHold = c.pullHold,
                      .uploadHold = c.uploadHold,
                      .unsent = c.unsent,
                      .seq = c.seq,
                      .serverSeq = c.serverSeq});
        Probe::refreshStatus(*engine);
        // Setup leaves unset fields alone, so only the opening flag changes and the case's holds
        // and counts remain.
        Probe::apply(*engine, {.opening = false});
        Probe::refreshStatus(*engine);
        // The same status again is not sent again.
        Probe::refreshStatus(*engine);
        log.drain();
        EXPECT_EQ(engine->status(), c.status) << c.name;
        // A case that ends in opening has not left the starting status, so no status event is
        // expected.
        EXPECT_EQ(log.statuses(), c.status == S::opening ? QList<S>() : QList<S>{c.status}) << c.name;
    }
}

TEST(EngineUpkeep, ASaveIsScheduledOnceAfterTheFirstChangeAndNotWhileClosed)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    Probe::scheduleSave(*engine);
    Probe::scheduleSave(*engine);
    EXPECT_EQ(parts.clock->pendingCount(), 1);
    // The options set a save delay of 2.0 seconds: at 1.999 the timer is still pending, and the
    // last 0.001 makes it fire.
    parts.clock->advance(1.999);
    EXPECT_EQ(parts.clock->pendingCount(), 1);
    parts.clock->advance(0.001);
    EXPECT_EQ(parts.clock->pendingCount(), 0);
    // The clock dropping the timer does not mean its work is done, so wait for the engine before
    // checking that it has cleared its own save timer.
    waitForTask(engine->settled());
    EXPECT_FALSE(Probe::seen(*engine).saveArmed);

    // Once frozen, the engine arms no new save.
    engine->freeze();
    Probe::scheduleSave(*engine);
    EXPECT_EQ(parts.clock->pendingCount(), 0);
}
