#include "SharedScriptFixture.h"

#include "shared/store/NativeSharedMetaUploader.h"
#include "support/TaskWait.h"

namespace {

class SessionRotation : public SharedScript {
protected:
    int rowReads() { return requests("GET", "/api/shared-documents/doc-1"); }
};

const ReferenceService::Fault unavailableRotation{
    .method = "POST", .path = "/api/shared-documents/doc-1/rotate", .count = 1000, .status = 503};

TEST_F(SessionRotation, RotationsThatCannotHappenNowAreRetriedAfterDoublingWaitsUpToFifteenMinutes)
{
    service.addFault(unavailableRotation);
    const auto session = begun(row(true));
    ASSERT_TRUE(eventually([&] { return rotations() == 1; })) << "rotations";
    ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";

    for (const double wait : {30.0, 60.0, 120.0, 240.0, 480.0, 900.0, 900.0}) {
        const int before = rotations();
        parts.clock->advance(wait - 1);
        // A retry due by now would have posted its start, which marks the session rotating at once.
        nextTurn();
        EXPECT_EQ(rotations(), before) << "a retry came before " << wait << " s";
        EXPECT_FALSE(session->isRotating());
        parts.clock->advance(1);
        ASSERT_TRUE(eventually([&] { return rotations() == before + 1; })) << "rotations";
        ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";
    }
    EXPECT_EQ(session->rotationRetryWait(), 900);
    EXPECT_TRUE(session->rowAsksRotation());
}

TEST_F(SessionRotation, AnAskWhileARotationRunsStartsExactlyOneMoreAfterIt)
{
    // The first rotation is held at the service while both asks are made, so they come while it runs on a
    // machine of any speed; released, it is answered as the others are.
    ReferenceService::Fault held = unavailableRotation;
    held.count = 1;
    held.hold = true;
    service.addFault(held);
    service.addFault(unavailableRotation);
    const auto session = begun(row(true));
    ASSERT_TRUE(session->isRotating());
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    ASSERT_TRUE(session->isRotating());
    session->rotateSoon();
    session->rotateSoon();
    EXPECT_EQ(rotations(), 1);
    service.release();

    ASSERT_TRUE(eventually([&] { return rotations() == 2; })) << "rotations";
    ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";
    // A rotation's follow-up starts as its outcome is taken, before it stops counting as rotating; the
    // next retry waits on the manual clock.
    nextTurn();
    EXPECT_FALSE(session->isRotating());
    EXPECT_EQ(rotations(), 2);
    // Two try-again outcomes in one series: 30 s, then 60 s, and 120 s next.
    EXPECT_EQ(session->rotationRetryWait(), 120);
}

TEST_F(SessionRotation, SessionsThatMayNotRotateNeverDo)
{
    struct Case {
        const char* name;
        NativeSharedAccess access;
        bool asks;
        bool identity;
    };
    const Case cases[] = {
        {"read access", NativeSharedAccess::Read, true, true},
        {"a row that does not ask", NativeSharedAccess::Edit, false, true},
        {"no identity key", NativeSharedAccess::Edit, true, false},
    };
    for (const Case& c : cases) {
        NativeSharedLibraryRow shown = row(c.asks);
        shown.access = c.access;
        const auto session = made(shown);
        if (!c.identity)
            session->letGoOfIdentity();
        begin(session);
        EXPECT_FALSE(session->isRotating()) << c.name;
        session->rotateSoon();
        EXPECT_FALSE(session->isRotating()) << c.name;
        // Closing ends after any rotation the session ran, and none starts once it is closed.
        waitForTask(session->close());
        EXPECT_EQ(rotations(), 0) << c.name;
    }
}

TEST_F(SessionRotation, ARetryAfterTheIdentityWasLetGoStartsNothing)
{
    service.addFault(unavailableRotation);
    const auto session = begun(row(true));
    ASSERT_TRUE(eventually([&] { return rotations() == 1; })) << "rotations";
    ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";

    session->letGoOfIdentity();
    parts.clock->advance(30);
    nextTurn(); // the retry's start has run
    EXPECT_FALSE(session->isRotating());
    EXPECT_EQ(rotations(), 1);
}

TEST_F(SessionRotation, ACancelledRetryNeverFires)
{
    service.addFault(unavailableRotation);
    const auto session = begun(row(true));
    ASSERT_TRUE(eventually([&] { return rotations() == 1 && !session->isRotating(); }));
    session->cancelRotationRetry();
    parts.clock->advance(30);
    // A retry that fired would have posted its start, which marks the session rotating at once.
    nextTurn();
    EXPECT_FALSE(session->isRotating());
    EXPECT_EQ(rotations(), 1);
}

TEST_F(SessionRotation, ARefusalHoldsUntilTheRowChangesAndTheNextRotationSucceeds)
{
    // Other work of the session (news of members, a probe) may read the row too, so every read within a
    // phase gets the same answer: a fault used once could be taken by a read the test did not make.
    const NativeSharedLibraryRow asking = row(true);
    service.addFault({.method = "POST",
                      .path = "/api/shared-documents/doc-1/rotate",
                      .count = 1,
                      .status = 409,
                      .body = QByteArray(R"({"error":"No rotation is due.","code":"rotation_not_required"})")});
    // The row refreshed after the refusal still asks, unchanged.
    service.addFault(
        {.method = "GET",
         .path = "/api/shared-documents/doc-1",
         .count = 1000,
         .body = rowAnswer([](QJsonObject& row) { row.insert(QStringLiteral("rotationRequired"), true); })});
    service.clearLog();
    const auto session = begun(asking);
    ASSERT_TRUE(eventually([&] { return rowReads() >= 1; })) << "row reads";
    ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";
    // The refusal's row read asks the session to rotate, as every row that asks does. A read of the test's
    // own comes after it (an answer that comes later than a newer read's is dropped), and the same row
    // finds the refusal holding: nothing starts.
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_FALSE(session->isRotating());
    ASSERT_EQ(rotations(), 1);
    ASSERT_TRUE(session->refusedFor());
    EXPECT_EQ(*session->refusedFor(), session->rowSignature());
    EXPECT_TRUE(session->rowAsksRotation());
    EXPECT_EQ(session->rotationRetryWait(), 30);

    session->rotateSoon();
    EXPECT_FALSE(session->isRotating());
    parts.clock->advance(900);
    nextTurn(); // whatever the clock started has posted its start by now
    EXPECT_FALSE(session->isRotating());
    EXPECT_EQ(rotations(), 1);

    // Another role on the row: the refusal was for the old row. The rotation it starts is held at the
    // service until the row's answer is the service's own again, which no longer asks once it lands.
    service.clearFaults();
    service.addFault({.method = "GET",
                      .path = "/api/shared-documents/doc-1",
                      .count = 1000,
                      .body = rowAnswer([](QJsonObject& row) {
                          row.insert(QStringLiteral("rotationRequired"), true);
                          row.insert(QStringLiteral("role"), QStringLiteral("owner"));
                      })});
    service.addFault({.method = "POST", .path = "/api/shared-documents/doc-1/rotate", .hold = true});
    service.clearLog();
    ASSERT_TRUE(waitForTask(session->fetchRow()));
    EXPECT_NE(*session->refusedFor(), session->rowSignature());
    session->rotateSoon();
    EXPECT_TRUE(session->isRotating());
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    service.clearFaults();
    service.clearLog();
    ASSERT_EQ(service.release(), 1);
    ASSERT_TRUE(eventually([&] { return !session->isRotating(); })) << "rotating";
    // The service took the new generation, and the row was read again after it.
    ASSERT_TRUE(eventually([&] { return rowReads() >= 1 && !session->rowAsksRotation(); })) << "row reads";
    EXPECT_EQ(rotations(), 0);
    EXPECT_EQ(row().generation, 2);
}

TEST_F(SessionRotation, ClosingDuringARotationDropsItsOutcome)
{
    ReferenceService::Fault slow = unavailableRotation;
    slow.delayMs = 300;
    service.addFault(slow);
    const auto session = begun(row(true));
    ASSERT_TRUE(session->isRotating());
    waitForTask(session->close());
    waitForTask(session->rotationEnded());
    EXPECT_FALSE(session->isRotating());
    // The rotation's outcome is taken as it stops counting as rotating; anything it posted runs now.
    nextTurn();
    // No retry was armed: the wait did not move on.
    EXPECT_EQ(session->rotationRetryWait(), 30);
}

TEST_F(SessionRotation, TheMetaUploaderSendsOnlyWithEditAccess)
{
    const auto metaPuts = [&] { return requests("PUT", "/api/shared-documents/doc-1/meta"); };
    struct Case {
        NativeSharedAccess access;
        int puts;
    };
    for (const Case c : {Case{NativeSharedAccess::Read, 0}, Case{NativeSharedAccess::Edit, 1}}) {
        service.clearLog();
        NativeSharedLibraryRow shown = row();
        shown.access = c.access;
        const auto session = begun(shown);
        const auto uploader = session->metaUploader();
        // The summary waits for 10 s of quiet: its countdown falls due then, so 9 s cannot have started it.
        const int dueAtTen = parts.clock->pendingIn(10);
        uploader->update(SharedMeta{QStringLiteral("The Script"), 3, 420});
        EXPECT_EQ(parts.clock->pendingIn(10), dueAtTen + 1);
        parts.clock->advance(9);
        EXPECT_EQ(metaPuts(), 0);
        parts.clock->advance(1);
        waitForTask(uploader->flush());
        EXPECT_EQ(metaPuts(), c.puts);
        uploader->stop();
        waitForTask(session->close());
    }
}

} // namespace
