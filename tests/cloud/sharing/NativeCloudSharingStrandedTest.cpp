// Taking stranded saves into the shared script, and letting go of them only once it holds them durably.
#include "SharingFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Takes saves that never left this computer into the shared script that replaced it. Taking in
// gives the notice at once; letting go of the private copy runs afterwards and depends on the
// state of the shared engine.
class StrandedTest : public SharingFixture {
public:
    void TestBody() override {}

    // Done in the constructor and not in SetUp(), which gtest calls only on objects it creates
    // itself; the table tests build their own.
    StrandedTest()
    {
        openCloudScript(3);
        // Uses the private script's id, so the queued saves and the session belong to the same
        // script.
        session = std::make_shared<FakeSharedSession>(documentId, u"user-1"_s);
    }

    // Returns the notice for the writer, or null when there is nothing to say.
    std::optional<QString> takeIn() { return run(sharing.takeInStranded(session)); }

    std::shared_ptr<FakeSharedSession> session;
};

TEST_F(StrandedTest, NothingQueuedMeansNothingToSay)
{
    EXPECT_EQ(takeIn(), std::nullopt);
    EXPECT_TRUE(drafts->imported.isEmpty());
    EXPECT_TRUE(NativeStrandedImports::running().isEmpty());
}

TEST_F(StrandedTest, SavesLandOnceAndGoOnlyAfterTheSharedScriptHoldsThemDurably)
{
    strandSave(u"Typed offline."_s);
    // Holds the shared engine's flush, so the test can look at the queue between the import and
    // the let-go.
    session->sharedEngine->flushGate.close();

    const std::optional<QString> notice = takeIn();
    // The first let-go is still waiting for the flush, so this call must neither import the save
    // again nor repeat the notice.
    const std::optional<QString> whileLettingGo = takeIn();
    const qsizetype waitingBeforeFlush = waitingSaves();
    session->sharedEngine->flushGate.open();
    run(sharing.lastStrandedLetGo());

    EXPECT_EQ(notice, u"Changes from before this script was shared are in it now."_s);
    EXPECT_EQ(whileLettingGo, std::nullopt) << "a second take-in waits for the let-go";
    ASSERT_EQ(drafts->imported.size(), 1);
    // The fake keeps the imported script, whose last element is the text typed offline.
    EXPECT_EQ(drafts->imported.first().elements.last().text(), u"Typed offline."_s);
    EXPECT_EQ(waitingBeforeFlush, 1) << "kept until the shared script stored the import";
    EXPECT_EQ(waitingSaves(), 0);
    EXPECT_FALSE(store->record(documentId));
    EXPECT_EQ(host->forgotten, QStringList{documentId});
    EXPECT_GE(host->queueRecounts, 1);
    EXPECT_TRUE(NativeStrandedImports::running().isEmpty());
    // With the queue empty a further take-in finds nothing, and the import count stays at one.
    EXPECT_EQ(takeIn(), std::nullopt);
    EXPECT_EQ(drafts->imported.size(), 1) << "landed once";
}

TEST_F(StrandedTest, ASharedScriptThatCannotKeepTheChangesKeepsThePrivateSaves)
{
    // Each row differs in one value from {true, false, false, 0}, so each condition is shown to
    // block the let-go on its own.
    const QList<std::pair<const char*, CloudSharedEngine::Health>> cases = {
        {"not durable", {false, false, false, 0}},
        {"waiting for a key", {true, true, false, 0}},
        {"too large", {true, false, true, 0}},
        {"batches unsent", {true, false, false, 2}},
    };
    for (const auto& [name, health] : cases) {
        StrandedTest t;
        t.strandSave(u"Typed offline."_s);
        t.session->sharedEngine->state = health;

        // The notice does not depend on the engine's health: the import has landed, and only the
        // removal of the private saves is held back.
        EXPECT_EQ(t.takeIn(), u"Changes from before this script was shared are in it now."_s) << name;
        run(t.sharing.lastStrandedLetGo());

        EXPECT_EQ(t.waitingSaves(), 1) << name;
        EXPECT_TRUE(t.store->record(documentId)) << name;
        EXPECT_TRUE(NativeStrandedImports::running().isEmpty()) << name;
    }
}

TEST_F(StrandedTest, EachOutcomeOfTheImportHasItsText)
{
    // One outcome of the import, with the notice it gives and the number of saves still queued
    // after the let-go: 1 means kept, 0 means let go.
    struct Case {
        const char* name;
        std::function<void(StrandedTest&)> arrange;
        std::optional<QString> expected;
        qsizetype waitingAfter;
    };
    const QString kept =
        u"Changes from before this script was shared are kept on this computer until you can edit it."_s;
    const QList<Case> cases = {
        {"reader", [](StrandedTest& t) { t.session->access = NativeSharedAccess::Read; }, kept, 1},
        {"import fails", [](StrandedTest& t) { t.drafts->importFails = true; }, kept, 1},
        {"still missing", [](StrandedTest& t) { t.drafts->stillMissing = true; },
         u"Some changes from before this script was shared are kept on this computer for now."_s, 1},
        {"check fails", [](StrandedTest& t) { t.drafts->checkFails = true; },
         u"Some changes from before this script was shared are kept on this computer for now."_s, 1},
        {"both versions",
         [](StrandedTest& t) {
             // Both versions are in the shared script now, so the private save can go even though
             // the writer still has to choose.
             t.drafts->result = {true, 2};
         },
         u"Some lines changed in two places, so both versions are kept for you to choose."_s, 0},
        {"nothing to write",
         [](StrandedTest& t) {
             // The shared script needed nothing from the save. There is no notice, but the save is
             // let go all the same.
             t.drafts->result = {false, 0};
         },
         std::nullopt, 0},
        {"no account", [](StrandedTest& t) { t.host->signedOut = true; }, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        StrandedTest t;
        t.strandSave(u"Typed offline."_s);
        c.arrange(t);

        EXPECT_EQ(t.takeIn(), c.expected) << c.name;
        // Waited for in every row, so that a count of 1 means the save was kept and not merely
        // that the let-go had yet to run.
        run(t.sharing.lastStrandedLetGo());
        EXPECT_EQ(t.waitingSaves(), c.waitingAfter) << c.name;
        EXPECT_TRUE(NativeStrandedImports::running().isEmpty()) << c.name;
    }
}

TEST_F(StrandedTest, ASaveQueuedAfterTheCopyStaysAndKeepsTheScript)
{
    strandSave(u"First."_s);
    // Keeps the let-go waiting, which leaves room for a save that the import has not seen.
    session->sharedEngine->flushGate.close();
    EXPECT_TRUE(takeIn());
    // The writer's next save arrives while the let-go waits for the shared engine.
    strandSave(u"Second."_s);
    session->sharedEngine->flushGate.open();
    run(sharing.lastStrandedLetGo());

    // The imported save is gone and the later one remains. The record has to stay with it, because
    // forgetting the script would lose that save.
    ASSERT_EQ(waitingSaves(), 1);
    EXPECT_TRUE(store->record(documentId));
    EXPECT_TRUE(host->forgotten.isEmpty());
}

TEST_F(StrandedTest, ForgettingKeepsEverythingWhileSavesWait)
{
    strandSave(u"Typed offline."_s);
    // Called directly, without an import before it: one waiting save is enough to keep the queue
    // and the record.
    sharing.forgetSharedPrivateScript(documentId);
    EXPECT_EQ(waitingSaves(), 1);
    EXPECT_TRUE(store->record(documentId));

    // The highest possible bound covers every queued save, so the queue is empty for the second
    // call.
    store->removeQueued(documentId, std::numeric_limits<qint64>::max());
    sharing.forgetSharedPrivateScript(documentId);
    EXPECT_FALSE(store->record(documentId));
    EXPECT_EQ(host->forgotten, QStringList{documentId});
}

} // namespace
