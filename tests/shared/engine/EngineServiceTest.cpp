/*
 * Runs shared-script engines against a live reference service and checks what one account's engine
 * reads after another account has written. Words reach the service in two ways: through the
 * writer's own engine, or sealed and posted directly, which leaves the test in control of each
 * row. The reading engine then takes them in by a pull, a handed-over row or an opening. Results
 * are judged by the last row number seen, the text of the script's first line, the sync status and
 * the service's request log. Faults planted in the service and a clock moved by hand produce
 * broken connections and retry delays without real waiting.
 */
#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedHTTPTransport.h"
#include "shared/store/NativeSharedFileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A shared script at the reference service in a child process: Ada shared it, Ben was invited to it. Each
// has an engine over the real transport; rows come from what the other seals and posts.
class EngineService : public ::testing::Test {
protected:
    // The order matters: the script must be shared before anyone can be invited to it, and Ben
    // must be invited before he can fetch it. A failed ASSERT here makes GoogleTest skip the test
    // body, so no test runs on a half-made script.
    void SetUp() override
    {
        // The sealed snapshot is start.saved, the same starting document the tests' script writers
        // type on. Changes they make later therefore apply to what the service holds.
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(transportFor(ada)->api()->share(share, ada.token)));
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/doc-1/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // Ben joins with his first fetch of the row.
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents/doc-1", {}, ben.token).status, 200);
    }

    // Builds a new client and transport at each call, so a test's own posts and fetches do not go
    // through the transport of the engine being tested. The token is copied into the closure, so
    // the transport does not need the account reference to outlive this call.
    std::shared_ptr<NativeSharedHTTPTransport> transportFor(const ReferenceService::Account& account)
    {
        // No session given: each thread that calls gets its own, so the engine's thread may use it.
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        return std::make_shared<NativeSharedHTTPTransport>(
            api, [token = account.token]() -> QCoro::Task<NativeCollaborationResult<QString>> { co_return token; });
    }

    // The account's engine over a store of the test's (one that keeps nothing unless given).
    std::shared_ptr<NativeSharedDocumentEngine> engineFor(const ReferenceService::Account& account, EngineParts& parts,
                                                          std::shared_ptr<NativeSharedLocalStore> store = nullptr)
    {
        // The test parts supply the options, including the clock that tests advance; only the
        // account, transport and store are replaced here. Passing the same store to two engines in
        // turn is how a test plays a restart, while leaving it out gives each engine a new one.
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = account.userId;
        options.transport = transportFor(account);
        options.store = store ? std::move(store) : std::make_shared<FaultySharedStore>();
        return NativeSharedDocumentEngine::make(options);
    }

    // Seals and posts a batch as the account's client would.
    qint64 post(const ReferenceService::Account& account, const QString& batchId, const QByteArray& changes)
    {
        // A failed post is reported with EXPECT and answered with -1, because GoogleTest's fatal
        // assertions cannot be used in a function that returns a value. The test goes on, and its
        // later checks on row numbers and text then fail as well.
        const auto posted = waitForTask(transportFor(account)->postChange(
            ScriptId, NativeSharedChangeUpload{batchId, 1, sealChange(changes, account.userId)}));
        EXPECT_TRUE(posted.has_value());
        return posted ? posted->seq : -1;
    }

    // Reads the text out of the engine's own document, not from the lines it shows. The wait ends
    // before this function returns, so the callback may write to the local by reference. An engine
    // that is not open does not run the callback, and the answer is then an empty string.
    static QString firstLine(NativeSharedDocumentEngine& engine)
    {
        QString text;
        waitForTask(engine.reading([&text](AutomergeDocument& doc) {
            // Steps from one object to a nested one, by key in a map or by index in a list. The
            // two dereferences unwrap the call's result and then the optional value inside it.
            const auto at = [&doc](const AutomergeObjectId& in, const AutomergeProp& prop) {
                return std::get<AutomergeObject>(**doc.get(in, prop)).id;
            };
            const AutomergeObjectId elements = at(AutomergeObjectId::root(), QStringLiteral("elements"));
            // The path is elements, then item 0, then text. The explicit qint64 makes the zero a
            // list index.
            text = *doc.text(at(at(elements, qint64(0)), QStringLiteral("text")));
        }));
        return text;
    }

    StartingScript start;
    // State in a file, so that a service stopped and started again still knows the script.
    QTemporaryDir folder;
    // Members are built in the order they are declared: the folder must exist before the service
    // gets a path in it, and the service must run before the two accounts sign in. They are
    // destroyed in reverse, so the service is gone before its folder is removed.
    ReferenceService service{{folder.filePath(QStringLiteral("service.sqlite")), true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
};

// Ben has no engine here; his rows are sealed and posted by hand, so the pull is the one way Ada's
// engine can learn of them.
TEST_F(EngineService, AnEngineSeesAnotherWritersTypingByPull)
{
    EngineParts parts;
    auto engine = engineFor(ada, parts);
    ASSERT_TRUE(waitForTask(engine->open()));
    ScriptWriter benWriter = start.writer(QStringLiteral("bbbb2222"));

    // Both batches come from one writer, and the second builds on the first. They become rows 1
    // and 2, and a single pull must take in both.
    post(ben, QStringLiteral("ben-1"), benWriter.type(QStringLiteral(" Ben")));
    post(ben, QStringLiteral("ben-2"), benWriter.type(QStringLiteral(" types.")));
    waitForTask(engine->pull());

    EXPECT_EQ(engine->lastSeq(), 2);
    EXPECT_EQ(firstLine(*engine), QStringLiteral("It begins. Ben types."));
}

TEST_F(EngineService, TwoEnginesSeeEachOthersTypingByPull)
{
    EngineParts adaParts;
    EngineParts benParts;
    auto adas = engineFor(ada, adaParts);
    auto bens = engineFor(ben, benParts);
    ASSERT_TRUE(waitForTask(adas->open()));
    ASSERT_TRUE(waitForTask(bens->open()));

    typeAndSend(*adas, QStringLiteral(" Ada types."));
    waitForTask(bens->pull());
    // Read before Ben types, since his own words would otherwise be in the line too. He pulls
    // Ada's row first, so his answer follows her text and the final order is certain.
    const QString benSees = firstLine(*bens);
    typeAndSend(*bens, QStringLiteral(" Ben answers."));
    waitForTask(adas->pull());

    EXPECT_EQ(benSees, QStringLiteral("It begins. Ada types."));
    EXPECT_EQ(firstLine(*adas), QStringLiteral("It begins. Ada types. Ben answers."));
    EXPECT_EQ(firstLine(*bens), firstLine(*adas));
    // Each engine counts its own row as well as the other's: Ada's is row 1 and Ben's is row 2, so
    // both end at 2.
    EXPECT_EQ(adas->lastSeq(), 2);
    EXPECT_EQ(bens->lastSeq(), 2);
    EXPECT_EQ(adas->status(), NativeSharedSyncStatus::saved);
    EXPECT_EQ(bens->status(), NativeSharedSyncStatus::saved);
}

// While Ben's own batch waits on the service, a row of Ada's that the service pushes to him is taken in at
// once: other writers' words never wait behind this writer's sending.
TEST_F(EngineService, APushedRowIsTakenInWhileThisWritersBatchWaitsOnTheService)
{
    EngineParts adaParts;
    EngineParts benParts;
    auto adas = engineFor(ada, adaParts);
    auto bens = engineFor(ben, benParts);
    ASSERT_TRUE(waitForTask(adas->open()));
    ASSERT_TRUE(waitForTask(bens->open()));

    // The hold catches one request. Ben's flush must reach it first, which the wait for a held
    // request below makes sure of; Ada's later post to the same path then goes through.
    service.addFault({.method = "POST", .path = "/api/shared-documents/doc-1/changes", .hold = true});
    QList<ScreenplayElement> before;
    for (const auto& visible : waitForTask(bens->visibleElements()))
        before.append(visible.element);
    // The copy shares its data with the first list until it is changed, and changing it detaches
    // it. The edit therefore gets the lines as they were and as they are now, with the heads that
    // go with them.
    auto after = before;
    after[0].setText(after[0].text() + QStringLiteral(" Ben answers."));
    ASSERT_TRUE(waitForTask(
        bens->edit({NativeSharedEdit::Elements{before, after, waitForTask(bens->heads()), std::nullopt, false}})));
    // Started but not awaited: the flush cannot end until the held request is released, so waiting
    // for it here would hang the test.
    auto flushing = bens->flush();
    ASSERT_EQ(service.waitForHeld(1).size(), 1);

    typeAndSend(*adas, QStringLiteral(" Ada types."));
    // Fetches Ada's row through a separate transport and hands it to Ben's engine with receive(),
    // as a push would. Ben's engine makes no pull of its own, so the row can have come in by no
    // other way.
    const auto page = waitForTask(transportFor(ada)->changes(ScriptId, 0));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->changes.size(), 1);
    waitForTask(bens->receive(page->changes.first()));

    EXPECT_EQ(service.waitForHeld(1).size(), 1) << "Ben's batch is still on its way";
    // Row 1 is Ada's. Ben's batch has no number while it is held, and becomes row 2 after the
    // release.
    EXPECT_EQ(bens->lastSeq(), 1);
    // Two inserts at one place: the document orders them.
    const QString benSees = firstLine(*bens);
    // Both writers typed at the end of the same line without seeing each other's words, so either
    // text may come first. The check asks for both and leaves the order open; the later one asks
    // that the two engines agree on it.
    EXPECT_TRUE(benSees.contains(QStringLiteral(" Ada types.")) && benSees.contains(QStringLiteral(" Ben answers.")))
        << qPrintable(benSees);

    // Ben's flush is waited for before Ada pulls. If she pulled earlier, row 2 might not be at the
    // service yet and the two lines could differ.
    EXPECT_EQ(service.release(), 1);
    waitForTask(std::move(flushing));
    waitForTask(adas->pull());
    EXPECT_EQ(firstLine(*adas), firstLine(*bens));
    EXPECT_EQ(bens->lastSeq(), 2);
    EXPECT_EQ(adas->lastSeq(), 2);
    EXPECT_EQ(bens->status(), NativeSharedSyncStatus::saved);
}

TEST_F(EngineService, AThirdMemberOpensFromTheCompactedSnapshot)
{
    const ReferenceService::Account cid = service.signIn(QStringLiteral("cid@example.com"), QStringLiteral("Cid"));
    ASSERT_EQ(service
                  .sendJson("POST", "/api/shared-documents/doc-1/members",
                            {{QStringLiteral("emails"), QJsonArray{QStringLiteral("cid@example.com")}},
                             {QStringLiteral("role"), QStringLiteral("editor")}},
                            ada.token)
                  .status,
              200);
    // Cid's first fetch makes him a member, as Ben's does in SetUp. It comes before the log is
    // cleared, so it is not counted among the requests of his opening.
    ASSERT_EQ(service.sendJson("GET", "/api/shared-documents/doc-1", {}, cid.token).status, 200);
    EngineParts adaParts;
    auto adas = engineFor(ada, adaParts);
    ASSERT_TRUE(waitForTask(adas->open()));
    typeAndSend(*adas, QStringLiteral(" One."));
    typeAndSend(*adas, QStringLiteral(" Two."));
    // The snapshot must be in place before the log is trimmed. The trim then removes both of Ada's
    // rows, so Cid can get the words One and Two from the snapshot alone.
    ASSERT_EQ(waitForTask(adas->compactIfDue(true)), NativeCompactionResult::compacted);
    ASSERT_EQ(service.trimChangeLog(ScriptId), 2);
    service.clearLog();

    EngineParts cidParts;
    auto cids = engineFor(cid, cidParts);
    ASSERT_TRUE(waitForTask(cids->open()));

    EXPECT_EQ(firstLine(*cids), QStringLiteral("It begins. One. Two."));
    // Cid has received no row, yet he stands at 2: the number comes with the snapshot, and his
    // first request for changes starts after it.
    EXPECT_EQ(cids->lastSeq(), 2);
    QStringList asked;
    for (const auto& request : service.requestLog())
        asked.append(QString::fromLatin1(request.method + " " + request.path.split('/').last() + "?" + request.query));
    // Each entry is the method, the last part of the path and the query. A request without a query
    // therefore ends in a bare question mark.
    EXPECT_EQ(asked, (QStringList{"GET snapshot?", "GET changes?after=2"})) << "no row below the snapshot is asked for";
}

// The engine is open at row 0 when rows 1 to 3 are folded into a snapshot and trimmed, so it
// cannot catch up row by row. Row 4 is posted after the trim, which shows that the engine goes on
// from the snapshot to the rows above it.
TEST_F(EngineService, RowsTrimmedIntoASnapshotAreLoadedFromIt)
{
    EngineParts parts;
    auto engine = engineFor(ada, parts);
    ASSERT_TRUE(waitForTask(engine->open()));
    ScriptWriter benWriter = start.writer(QStringLiteral("bbbb2222"));
    for (int n = 1; n <= 3; ++n)
        post(ben, QStringLiteral("ben-%1").arg(n), benWriter.type(QString::number(n)));
    // Ben's writer already holds the three typed digits, so its saved document can stand in for
    // rows 1 to 3. Only then may the service trim them.
    const NativeSharedSnapshotUpload compacted{
        1, 3, 1, false, sealSnapshot(take(benWriter.document().save()), ben.userId), {}};
    ASSERT_TRUE(waitForTask(transportFor(ben)->putSnapshot(ScriptId, compacted)));
    ASSERT_EQ(service.trimChangeLog(ScriptId), 3);
    post(ben, QStringLiteral("ben-4"), benWriter.type(QStringLiteral("4")));
    service.clearLog();

    waitForTask(engine->pull());

    EXPECT_EQ(engine->lastSeq(), 4);
    // With the digits typed one after another, the line is expected to read "It begins.1234": 1 to
    // 3 from the snapshot and 4 from its own row.
    EXPECT_EQ(firstLine(*engine), benWriter.firstLine());
    QStringList asked;
    for (const auto& request : service.requestLog())
        asked.append(QString::fromLatin1(request.method + " " + request.path.split('/').last() + "?" + request.query));
    // The pull first asks for rows after 0, which are gone, then loads the snapshot, then asks
    // again after 3 and gets row 4.
    EXPECT_EQ(asked, (QStringList{"GET changes?after=0", "GET snapshot?", "GET changes?after=3"}));
}

TEST_F(EngineService, AnUnreachableServiceShowsOfflineUntilAPullGetsThrough)
{
    // Each case has one step that breaks the service and one that mends it. Both cases run on the
    // same service, so a case must leave it answering for the next.
    struct Case {
        const char* name;
        std::function<void(ReferenceService&)> breakIt;
        std::function<void(ReferenceService&)> mendIt;
    };
    const QList<Case> cases{
        {"socket closed without an answer",
         [](ReferenceService& s) {
             // This fault runs out by itself after two requests, which is why its mending step is
             // empty. The first pull has to use up both for the second pull to get through.
             s.addFault(
                 {.method = "GET", .path = "/api/shared-documents/doc-1/changes", .count = 2, .closeSocket = true});
         },
         [](ReferenceService&) {}},
        {"connections refused", [](ReferenceService& s) { s.stopService(); },
         [](ReferenceService& s) { s.startAgain(); }},
    };
    for (const Case& c : cases) {
        EngineParts parts;
        auto engine = engineFor(ada, parts);
        ASSERT_TRUE(waitForTask(engine->open())) << c.name;
        // The status is copied at each stage because the engine's answer changes as the test goes
        // on. The broken one is read before the service is mended.
        const NativeSharedSyncStatus opened = engine->status();
        c.breakIt(service);

        waitForTask(engine->pull());
        const NativeSharedSyncStatus broken = engine->status();
        c.mendIt(service);
        waitForTask(engine->pull());

        EXPECT_EQ(opened, NativeSharedSyncStatus::saved) << c.name;
        EXPECT_EQ(broken, NativeSharedSyncStatus::offline) << c.name;
        EXPECT_EQ(engine->status(), NativeSharedSyncStatus::saved) << c.name;
    }
}

// The waits double: the first pull fails, the next follows after 1 second, the third 2 seconds
// after that, and the fourth, which succeeds, within 4 more. Each of the first two waits is tested
// a millisecond short of its end and then exactly at it.
TEST_F(EngineService, AFailedPullIsTriedAgainAfterOneSecondThenTwoUntilTheServiceAnswers)
{
    EngineParts parts;
    auto engine = engineFor(ada, parts);
    ASSERT_TRUE(waitForTask(engine->open()));
    // Counts the requests for changes in the service's log, each match adding one. The log is
    // cleared after the engine has opened, so the opening's own fetch is not in the count.
    const auto pulls = [&] {
        qsizetype count = 0;
        for (const auto& request : service.requestLog())
            count += request.method == "GET" && request.path == "/api/shared-documents/doc-1/changes";
        return count;
    };
    // Three answers cut short, as after a relay drop; then the service answers whole again.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1/changes", .count = 3, .cutBodyAt = 10});
    service.clearLog();

    waitForTask(engine->pull());
    const qsizetype first = pulls();
    const NativeSharedSyncStatus broken = engine->status();
    parts.clock->advance(0.999);
    // Waiting for the engine to settle lets any pull the clock has set off finish before the
    // requests are counted. Without it, a try made too early could be missed.
    waitForTask(engine->settled());
    const qsizetype beforeOneSecond = pulls();
    parts.clock->advance(0.001);
    waitForTask(engine->settled());
    const qsizetype afterOneSecond = pulls();
    parts.clock->advance(1.999);
    waitForTask(engine->settled());
    const qsizetype beforeTwoMore = pulls();
    parts.clock->advance(0.001);
    waitForTask(engine->settled());
    const qsizetype afterTwoMore = pulls();
    const NativeSharedSyncStatus stillBroken = engine->status();
    parts.clock->advance(4);
    waitForTask(engine->settled());

    EXPECT_EQ(broken, NativeSharedSyncStatus::offline);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(beforeOneSecond, 1);
    EXPECT_EQ(afterOneSecond, 2);
    EXPECT_EQ(beforeTwoMore, 2);
    EXPECT_EQ(afterTwoMore, 3);
    EXPECT_EQ(stillBroken, NativeSharedSyncStatus::offline);
    EXPECT_EQ(pulls(), 4);
    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::saved);
    // Once through, nothing is tried again.
    parts.clock->advance(120);
    waitForTask(engine->settled());
    EXPECT_EQ(pulls(), 4);
}

// A record this computer kept that does not open with what it says (a key generation the writer cannot
// have, one the record was not sealed under, a snapshot that is not one, a file cut short) is set aside
// beside the record, and the script opens with its text read again from the service.
TEST_F(EngineService, ALocalRecordThatDoesNotOpenIsSetAsideAndTheScriptIsReadFromTheService)
{
    // The damage function gets the record file's bytes and the same record decoded, and returns
    // the bytes to write back. The decoded record lets a case find the sealed snapshot inside the
    // file.
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&, const NativeSharedLocalRecord&)> damage;
    };
    // Changes the generation and leaves the sealed snapshot alone, so the file still reads as JSON
    // but names a key that does not fit its content.
    const auto withGeneration = [](qint64 generation) {
        return [generation](const QByteArray& bytes, const NativeSharedLocalRecord&) {
            QJsonObject object = QJsonDocument::fromJson(bytes).object();
            object[QStringLiteral("generation")] = generation;
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
    };
    const QList<Case> cases{
        {"a generation no key was ever made for", withGeneration(7)},
        {"a snapshot sealed under another generation's key",
         [this](const QByteArray& bytes, const NativeSharedLocalRecord& record) {
             // The file's bytes are copied first because replace() changes its object in place.
             // The record goes on naming its own generation while the snapshot inside is now
             // sealed for generation 2.
             return QByteArray(bytes).replace(record.snapshotCt.toLatin1(),
                                              sealSnapshot(start.saved, ben.userId, 2).toLatin1());
         }},
        // As the engine-record fuzzer found it: generation 0, a revision seen and no rows.
        {"generation 0, as the fuzzer wrote it",
         [](const QByteArray&, const NativeSharedLocalRecord& record) -> QByteArray {
             return QByteArray(R"({"documentId":"doc-1","generation":0,"lastSeq":0,"revisionSeen":1,"refusedSeqs":[],)"
                               R"("snapshotCt":")")
                 + record.snapshotCt.toLatin1() + QByteArray(R"(","savedAt":1700000000000})");
         }},
        {"a snapshot that is not one",
         [](const QByteArray& bytes, const NativeSharedLocalRecord& record) {
             return QByteArray(bytes).replace(record.snapshotCt.toLatin1(), "AAAA");
         }},
        {"cut short",
         [](const QByteArray& bytes, const NativeSharedLocalRecord&) { return bytes.first(bytes.size() / 2); }},
        {"a byte changed in its text",
         [](const QByteArray& bytes, const NativeSharedLocalRecord&) {
             // The raw control byte takes the place of the letter q, so the file keeps its length
             // but no longer has a field named lastSeq.
             return QByteArray(bytes).replace("\"lastSeq\"", "\"lastSe\x01\"");
         }},
    };
    // Each case has a new store folder, but all share one service, so Ben's line grows from case
    // to case. The second case starts from "It begins. Ben was here. Again." This is why the text
    // is read from the engine and compared by its ending, not with a fixed line.
    for (const Case& c : cases) {
        QTemporaryDir storeFolder;
        const auto store = std::make_shared<NativeSharedFileStore>(storeFolder.path());
        const QString path = storeFolder.filePath(QStringLiteral("Records/doc-1.json"));
        const auto engineOver = [&](EngineParts& parts) { return engineFor(ben, parts, store); };
        // Ben typed here once, and his record was kept.
        QString typed;
        {
            EngineParts parts;
            auto engine = engineOver(parts);
            ASSERT_TRUE(waitForTask(engine->open())) << c.name;
            typeAndSend(*engine, QStringLiteral(" Ben was here."));
            typed = firstLine(*engine);
            // The engine is closed, and the close awaited, before the file is touched, so the
            // record is complete and nothing writes over the damage afterwards.
            waitForTask(engine->close());
        }
        ASSERT_TRUE(typed.endsWith(QStringLiteral(" Ben was here."))) << c.name;
        const auto kept = waitForTask(store->load(ScriptId));
        ASSERT_TRUE(kept && *kept) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray damaged = c.damage(file.readAll(), **kept);
        file.close();
        // Truncating matters for the cases that shorten the file: without it the end of the old
        // record would stay behind the new bytes. The close that follows writes the bytes out
        // before the engine reads them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name;
        file.write(damaged);
        file.close();

        EngineParts parts;
        ProblemLog problems;
        // The options are put together here, not by engineFor, because this engine also needs the
        // recorder that counts the problems it reports.
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = ben.userId;
        options.transport = transportFor(ben);
        options.store = store;
        options.log = problems.recorder();
        auto engine = NativeSharedDocumentEngine::make(options);
        ASSERT_TRUE(waitForTask(engine->open())) << c.name;

        EXPECT_TRUE(engine->isReadable()) << c.name;
        EXPECT_EQ(engine->status(), NativeSharedSyncStatus::saved) << c.name;
        EXPECT_EQ(firstLine(*engine), typed) << c.name;
        const QStringList aside = QDir(storeFolder.filePath(QStringLiteral("Records")))
                                      .entryList({QStringLiteral("doc-1.json.unusable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.name;
        QFile setAside(storeFolder.filePath(QStringLiteral("Records/") + aside.first()));
        ASSERT_TRUE(setAside.open(QIODevice::ReadOnly)) << c.name;
        // The file set aside must hold the damaged bytes unchanged, and the check after it asks
        // that neither group nor others may read or write it.
        EXPECT_EQ(setAside.readAll(), damaged) << c.name;
        EXPECT_EQ(
            setAside.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0)
            << c.name;
        // The engine sets it aside, whether it does not decode or does not open, and says so once.
        EXPECT_EQ(problems.count(NativeSharedProblem::Kind::recordSetAside), 1) << c.name;

        // What this engine keeps opens again by itself.
        typeAndSend(*engine, QStringLiteral(" Again."));
        waitForTask(engine->close());
        EngineParts again;
        auto reopened = engineOver(again);
        ASSERT_TRUE(waitForTask(reopened->open())) << c.name;
        EXPECT_EQ(firstLine(*reopened), typed + QStringLiteral(" Again.")) << c.name;
        waitForTask(reopened->close());
    }
}

// Ben quits and starts again: his engine opens the script from its record, then pulls the rows since (Ada
// typed one meanwhile). Until that opening ends the engine has read no lines of the script, so whoever
// asks for the opened script before (a window that attached early) is told there is none yet: an empty
// script at the record's heads would have the window's blank first line written into the shared script.
TEST_F(EngineService, AReturningOpeningAnswersTheOpenedScriptOnlyOnceItHasReadItsLines)
{
    QTemporaryDir storeFolder;
    const auto store = std::make_shared<NativeSharedFileStore>(storeFolder.path());
    const auto engineOver = [&](EngineParts& parts) { return engineFor(ben, parts, store); };
    {
        EngineParts parts;
        auto engine = engineOver(parts);
        ASSERT_TRUE(waitForTask(engine->open()));
        typeAndSend(*engine, QStringLiteral(" Ben was here."));
        waitForTask(engine->close());
    }
    const auto kept = waitForTask(store->load(ScriptId));
    ASSERT_TRUE(kept && *kept);
    // Ada's writer starts from the first script and has not seen Ben's row, so the two changes are
    // made side by side. The last checks therefore look for both texts without fixing their order.
    ScriptWriter adaWriter = start.writer(QStringLiteral("aaaa3333"));
    post(ada, QStringLiteral("ada-1"), adaWriter.type(QStringLiteral(" Ada too.")));

    EngineParts parts;
    auto engine = engineOver(parts);
    // The hold is planted before the opening starts, so the opening's fetch of rows cannot slip
    // past. Once the request is held, the engine is surely in the middle of opening.
    service.addFault({.method = "GET", .path = "/api/shared-documents/doc-1/changes*", .hold = true});
    auto opening = engine->open();
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    // Both questions must be answered while the opening is stopped. If either waited for the
    // opening to end, the test would hang, as the release comes after them.
    const auto early = waitForTask(engine->opened());
    const auto earlyShown = waitForTask(engine->shown());
    service.release();
    ASSERT_TRUE(waitForTask(std::move(opening)));

    ASSERT_TRUE(early.has_value());
    // The outer value says the question was answered without an error; the empty inner one says
    // there is no opened script yet.
    EXPECT_FALSE(early->has_value()) << "answered " << (*early)->model.elements.size()
                                     << " lines while the opening was under way";
    // The shown lines a window is handed meanwhile are the record's, at the record's heads.
    ASSERT_EQ(earlyShown.elements.size(), 1);
    EXPECT_TRUE(earlyShown.elements.first().element.text().endsWith(QStringLiteral(" Ben was here.")))
        << earlyShown.elements.first().element.text().toStdString();
    EXPECT_FALSE(earlyShown.elements.first().element.text().contains(QStringLiteral(" Ada too.")));
    // One head belongs to Ben's last change. Ada's was made without it, so a document holding both
    // would have more than one.
    EXPECT_EQ(earlyShown.heads.hashes().size(), 1);
    const auto answered = waitForTask(engine->opened());
    ASSERT_TRUE(answered && *answered);
    QList<ScreenplayElement> read;
    waitForTask(engine->reading([&read](AutomergeDocument& doc) {
        for (const NativeVisibleElement& shown :
             NativeSharedScriptModel::visibleElements(doc).value_or(QList<NativeVisibleElement>()))
            read.append(shown.element);
    }));
    // The opened script, the lines shown and the document itself must agree, in text and in heads,
    // once the opening has ended.
    EXPECT_EQ((*answered)->model.elements, read);
    EXPECT_EQ((*answered)->heads, waitForTask(engine->heads()));
    const auto shown = waitForTask(engine->shown());
    EXPECT_EQ(shown.heads, (*answered)->heads);
    QList<ScreenplayElement> shownLines;
    for (const NativeVisibleElement& line : shown.elements)
        shownLines.append(line.element);
    EXPECT_EQ(shownLines, read);
    // Still one line: both writers added to the same element, and no blank line has been written
    // into the script.
    EXPECT_EQ(read.size(), 1);
    EXPECT_TRUE(firstLine(*engine).contains(QStringLiteral(" Ben was here."))) << firstLine(*engine).toStdString();
    EXPECT_TRUE(firstLine(*engine).contains(QStringLiteral(" Ada too."))) << firstLine(*engine).toStdString();
    waitForTask(engine->close());
}

} // namespace
