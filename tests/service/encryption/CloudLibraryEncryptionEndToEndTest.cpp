// An older plaintext library at the reference service, encrypted through the real document calls and
// then moved to random ids.
#include "service/encryption/NativeCloudDocumentCalls.h"
#include "service/encryption/NativeCloudDocumentReidentification.h"
#include "service/encryption/NativeCloudEncryptionMigration.h"

#include "crypto/E2EEAccountKey.h"
#include "platform/JsonReader.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shortens the many JSON keys and values below; the text is read as Latin-1.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// One key for the whole program, made on first use. The runs seal with it and opened() unseals
// with it, so both sides must take it from here.
std::shared_ptr<const E2EEAccountKey> cloudLibraryEncryptionEndToEndAccount()
{
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'a')));
    return key;
}

// The smallest script these tests need: a title to recognise it by and an empty list of elements.
QJsonObject script(const QString& title)
{
    return {{k("meta"), QJsonObject{{k("title"), title}}}, {k("elements"), QJsonArray{}}};
}

// The stored script opened with the account key at its stored revision; nothing when it doesn't open.
std::optional<JSONObject> opened(const NativeStoredCloudDocument& stored, const QString& id, const QString& userId)
{
    const NativeSealedDocument sealed{NativeSealedDocument::currentVersion, stored.wrappedDek, stored.contentCt,
                                      stored.metaCt};
    // Opening takes the revision, user id and document id along with the key, so a script stored
    // under a new id without being sealed again for it would not open.
    const auto content = sealed.open(stored.revision, *cloudLibraryEncryptionEndToEndAccount(), userId, id);
    if (!content)
        return std::nullopt;
    auto value = JsonReader::read(content->content);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return *value->as<JSONObject>();
}

// A writer at the service with two plaintext folders and three plaintext scripts, encryption set up and
// the account migrating; the document calls reach it.
struct OlderLibrary {
    // Checks with EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. The seeding runs in the body, after the members below have
    // signed the writer in and built the calls.
    OlderLibrary()
    {
        EXPECT_EQ(service.seedFolder(writer.userId, u"F1"_s, u"Drafts"_s), 201);
        EXPECT_EQ(service.seedFolder(writer.userId, u"F2"_s, u"Notes"_s), 201);
        for (int n = 0; n < ids.size(); ++n)
            EXPECT_EQ(service.seedDocument(writer.userId, ids[n], script(u"Script "_s + QString::number(n + 1))), 201);
        const QJsonObject enrollment{
            {k("amkId"), k("aWQ")},
            {k("amkCheck"), k("Y2hlY2s")},
            {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
        EXPECT_EQ(service.sendJson("POST", "/api/encryption/account", enrollment, writer.token).status, 201);
        EXPECT_EQ(service.setEncryptionState(writer.userId, u"migrating"_s), 204);
    }

    // False also when the call fails or the document is gone, not just when it is stored as
    // plaintext. It sends a request of its own, so take any count of requests before calling it.
    bool isSealed(const QString& id)
    {
        const auto stored = waitForTask(calls->storedDocument(id, writer.token));
        return stored && *stored && (*stored)->isSealed();
    }

    // The service calls the client made, as "METHOD path", leaving out the service's control calls.
    QStringList calledSince(qsizetype first = 0)
    {
        // The index counts the full request log, control calls included, so callers must take it
        // from requestLog().size() and not from the length of an earlier result.
        QStringList called;
        const auto log = service.requestLog();
        for (qsizetype i = first; i < log.size(); ++i) {
            if (log[i].path.startsWith("/api/"))
                called.append(QString::fromLatin1(log[i].method + ' ' + log[i].path));
        }
        return called;
    }

    // Members are built in this order: writer needs the service, and calls needs the service's
    // address and pointers to network and log. Moving calls up would hand it members not yet
    // built.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account writer = service.signIn(u"writer@example.test"_s);
    const QStringList ids = {u"41"_s, u"42"_s, u"43"_s};
    std::shared_ptr<NativeCloudDocumentCalls> calls =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
};

} // namespace

TEST(CloudLibraryEncryptionEndToEnd, OlderScriptsAreSealedFinalizedAndMovedToRandomIds)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const auto writer = service.signIn(u"writer@example.test"_s);
    const QString upper = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString prefixed = u"quirewell-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Three shapes of older id: an upper-case UUID, the same with a prefix, and a plain number.
    // All three must be sealed and later moved.
    const QStringList ids = {upper, prefixed, u"42"_s};
    ASSERT_EQ(service.seedFolder(writer.userId, u"F1"_s, u"Drafts"_s), 201);
    ASSERT_EQ(service.seedFolder(writer.userId, u"F2"_s, u"Notes"_s), 201);
    // Seeded at a revision of its own, so the revision checks on the moves below do not rest on
    // one common starting number.
    ASSERT_EQ(service.seedDocument(writer.userId, upper, script(u"One"_s), u"F1"_s, 4), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, prefixed, script(u"Two"_s), u"F2"_s), 201);
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Three"_s)), 201);
    const QJsonObject enrollment{{k("amkId"), k("aWQ")},
                                 {k("amkCheck"), k("Y2hlY2s")},
                                 {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
    ASSERT_EQ(service.sendJson("POST", "/api/encryption/account", enrollment, writer.token).status, 201);
    ASSERT_EQ(service.setEncryptionState(writer.userId, u"migrating"_s), 204);

    // The calls keep pointers to network and log, so both are declared earlier and outlive them.
    const auto calls =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
    NativeCloudEncryptionMigration migration;
    const auto outcome =
        waitForTask(migration.run(cloudLibraryEncryptionEndToEndAccount(), writer.userId, calls, writer.token, {}, {}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->documents, 3);
    EXPECT_TRUE(outcome->finalized);

    const auto library = waitForTask(calls->migrationLibrary(writer.token));
    ASSERT_TRUE(library);
    ASSERT_EQ(library->folders.size(), 2);
    // The plaintext name must be gone as well; a sealed name beside a readable one would not count
    // as encrypted.
    for (const auto& folder : library->folders)
        EXPECT_TRUE(folder.encrypted && folder.nameCt && folder.name.isEmpty()) << folder.id.toStdString();
    for (const QString& id : ids) {
        const auto stored = waitForTask(calls->storedDocument(id, writer.token));
        ASSERT_TRUE(stored && *stored && (*stored)->isSealed()) << id.toStdString();
        // Being marked as sealed is not enough: the script must also open with the account key at
        // its stored revision.
        EXPECT_TRUE(opened(**stored, id, writer.userId)) << id.toStdString();
    }
    // Asks the service directly, so the finalized flag of the outcome is confirmed by the
    // account's own state.
    const auto state = service.sendJson("GET", "/api/encryption/account", {}, writer.token);
    EXPECT_EQ(state.json().value(k("account")).toObject().value(k("state")).toString(), k("encrypted"));

    NativeCloudDocumentReidentification reidentification;
    const auto moves = waitForTask(
        reidentification.run(cloudLibraryEncryptionEndToEndAccount(), writer.userId, calls, writer.token, false));
    ASSERT_TRUE(moves);
    ASSERT_EQ(moves->size(), 3);
    for (const auto& move : *moves) {
        EXPECT_TRUE(ids.contains(move.formerID));
        // A move counts as one save: the script seeded at revision 4 and then sealed goes up by
        // one more when it moves.
        EXPECT_EQ(move.toRevision, move.fromRevision + 1);
        // The outer value says the call succeeded and the inner one, which must be empty, that no
        // document is left under the former id.
        EXPECT_FALSE(*waitForTask(calls->storedDocument(move.formerID, writer.token)));
        const auto stored = waitForTask(calls->storedDocument(move.newID, writer.token));
        ASSERT_TRUE(stored && *stored && (*stored)->isSealed());
        EXPECT_EQ((*stored)->revision, move.toRevision);
        const auto content = opened(**stored, move.newID, writer.userId);
        ASSERT_TRUE(content) << move.newID.toStdString();
        const JSONValue lineageValue = content->value(u"lineage"_s); // as<> points into it: keep it alive
        const JSONArray* lineage = lineageValue.as<JSONArray>();
        ASSERT_TRUE(lineage);
        ASSERT_EQ(lineage->size(), 1);
        const JSONObject* entry = lineage->front().as<JSONObject>();
        ASSERT_TRUE(entry);
        // The tag is computed from the user id and the former id, so a holder of the account key
        // can work it out again and link the moved script to its old id.
        EXPECT_EQ(*entry->value(u"tag"_s).as<QString>(),
                  cloudLibraryEncryptionEndToEndAccount()->documentLineageTag(writer.userId, move.formerID));
    }
}

TEST(CloudLibraryEncryptionEndToEnd, TwoRefusedSavesAreTriedAgainUntilTheScriptIsSealed)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const auto writer = service.signIn(u"writer@example.test"_s);
    // Starts at revision 3, the base for the revision check at the end.
    ASSERT_EQ(service.seedDocument(writer.userId, u"42"_s, script(u"Pilot"_s), {}, 3), 201);
    const QJsonObject enrollment{{k("amkId"), k("aWQ")},
                                 {k("amkCheck"), k("Y2hlY2s")},
                                 {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
    ASSERT_EQ(service.sendJson("POST", "/api/encryption/account", enrollment, writer.token).status, 201);
    // The first two saves are answered with a conflict and the third reaches the real handler.
    // Unlike the first test, no migrating state is set beforehand, and the run must still
    // finalize.
    service.addFault({.method = "PUT",
                      .path = "/api/documents/42",
                      .count = 2,
                      .status = 409,
                      .body = R"({"code":"revision_conflict","error":"The script has changed."})"});

    const auto calls =
        std::make_shared<NativeCloudDocumentCalls>(NativeCloudAPIClient{service.baseUrl(), &network, {&log}});
    NativeCloudEncryptionMigration migration;
    const auto outcome =
        waitForTask(migration.run(cloudLibraryEncryptionEndToEndAccount(), writer.userId, calls, writer.token, {}, {}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->documents, 1);
    EXPECT_TRUE(outcome->finalized);

    int saves = 0;
    for (const auto& request : service.requestLog())
        saves += request.method == "PUT" ? 1 : 0;
    // Two refused saves and the one that lands.
    EXPECT_EQ(saves, 3);
    const auto stored = waitForTask(calls->storedDocument(u"42"_s, writer.token));
    ASSERT_TRUE(stored && *stored && (*stored)->isSealed());
    // The refused saves must not raise the revision: 3 becomes 4, not 6.
    EXPECT_EQ((*stored)->revision, 4);
    const auto content = opened(**stored, u"42"_s, writer.userId);
    ASSERT_TRUE(content);
    // The retries must seal the script's real content, so the title is read back from the opened
    // document.
    EXPECT_EQ(*content->value(u"meta"_s).as<JSONObject>()->value(u"title"_s).as<QString>(), u"Pilot"_s);
}

// Cancelling a run (a sign-out does) stops it before the next folder or script: nothing after that point
// is sealed or sent, what was sealed stays sealed, and the account is not finalized.
TEST(CloudLibraryEncryptionEndToEnd, ACancelledRunSealsNothingAfterTheCancellation)
{
    struct Case {
        const char* name;
        int cancelAfter; // scripts finished when the run is cancelled; -1: as it starts
        int foldersSealed;
        int scriptsSealed;
    };
    // In the second case both folders are already sealed when the first script finishes, because
    // the run does folders before scripts.
    const std::vector<Case> cases{
        {"as it starts", -1, 0, 0},
        {"between the first and the second script", 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OlderLibrary older;
        bool cancelled = false;
        // Sets the flag at the start only for the -1 case; with 1 it stays false until a progress
        // report.
        const auto onStart = [&](NativeEncryptionMigration::Readable) { cancelled = c.cancelAfter < 0; };
        const auto onProgress = [&](NativeEncryptionMigration::Progress progress) {
            // Once set, the flag stays set. Without the first half a later report with another
            // count would clear it and the run would carry on.
            cancelled = cancelled || progress.done == c.cancelAfter;
        };
        NativeCloudEncryptionMigration migration;

        // The three callbacks refer to locals of this loop pass, which is sound because the run is
        // awaited before the pass ends.
        const auto outcome =
            waitForTask(migration.run(cloudLibraryEncryptionEndToEndAccount(), older.writer.userId, older.calls,
                                      older.writer.token, onStart, onProgress, [&] { return cancelled; }));

        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().isCancellation());
        // Taken before the isSealed() calls below add requests of their own.
        const QStringList called = older.calledSince();
        EXPECT_EQ(called.filter(u"PATCH /api/folders/"_s).size(), c.foldersSealed);
        EXPECT_EQ(called.filter(u"PUT /api/documents/"_s).size(), c.scriptsSealed);
        EXPECT_TRUE(called.filter(u"/api/encryption/finalize"_s).isEmpty());
        // Scripts are sealed in the order of ids, so with one sealed it is 41, while 42 and 43
        // stay plaintext.
        for (int n = 0; n < older.ids.size(); ++n)
            EXPECT_EQ(older.isSealed(older.ids[n]), n < c.scriptsSealed) << older.ids[n].toStdString();
        const auto state = older.service.sendJson("GET", "/api/encryption/account", {}, older.writer.token);
        EXPECT_EQ(state.json().value(k("account")).toObject().value(k("state")).toString(), k("migrating"));
    }
}

// Cancelled while a script's save is on its way: the save ends as the service answers it, then nothing
// more is asked with the token, not even the read-back, and the run hands the script's plaintext back.
TEST(CloudLibraryEncryptionEndToEnd, ARunCancelledDuringASaveSendsNothingMoreAndHandsThePlaintextBack)
{
    OlderLibrary older;
    // Taken before the run, while the script is still plaintext, to compare with the bytes the
    // failure hands back.
    const QByteArray fetched =
        waitForTask(older.calls->plaintextDocument(u"41"_s, older.writer.token)).value().value().json;
    // Only the save is held, so the run can list, seal the folders and read the script before it
    // stops at this request.
    older.service.addFault({.method = "PUT", .path = "/api/documents/41", .hold = true});
    bool cancelled = false;
    NativeCloudEncryptionMigration migration;
    auto running = migration.run(cloudLibraryEncryptionEndToEndAccount(), older.writer.userId, older.calls,
                                 older.writer.token, {}, {}, [&] { return cancelled; });
    // Waiting here proves that the save is already sent. Cancelling sooner could stop the run
    // before the save and test something else.
    ASSERT_EQ(older.service.waitForHeld(1), QStringList{u"PUT /api/documents/41"_s});
    // The held save is already in the log by now, so calledSince(sent) reports just what comes
    // after it.
    const qsizetype sent = older.service.requestLog().size();

    // Set before the release, so the run finds itself cancelled as soon as the answer arrives.
    cancelled = true;
    older.service.release();
    const auto outcome = waitForTask(std::move(running));

    ASSERT_FALSE(outcome);
    const auto* failure = outcome.error().as<NativeEncryptionMigration::Failure>();
    ASSERT_TRUE(failure);
    // The save was answered but never read back, so the run reports it as unchecked, and not as a
    // plain cancellation like the one between scripts.
    EXPECT_EQ(failure->kind, NativeEncryptionMigration::Failure::Kind::unchecked);
    EXPECT_EQ(failure->original, fetched);
    EXPECT_EQ(failure->title, u"Script 1"_s);
    // Must come before the isSealed() calls, which send reads that would show up in this list.
    EXPECT_EQ(older.calledSince(sent), QStringList{});
    EXPECT_FALSE(older.isSealed(u"42"_s));
    EXPECT_FALSE(older.isSealed(u"43"_s));
}

// Re-identification cancelled while a move is on its way: the move lands, and no later script is read or
// moved.
TEST(CloudLibraryEncryptionEndToEnd, AReidentificationCancelledDuringAMoveMovesNoLaterScript)
{
    OlderLibrary older;
    NativeCloudEncryptionMigration migration;
    // Seals the whole library first, so the moves below start from sealed scripts.
    ASSERT_TRUE(waitForTask(migration.run(cloudLibraryEncryptionEndToEndAccount(), older.writer.userId, older.calls,
                                          older.writer.token, {}, {})));
    // Added after the migration. The wildcard holds a move of any script, so the wait below also
    // shows that 41 goes first and that no second move is sent alongside it.
    older.service.addFault({.method = "POST", .path = "/api/documents/*", .hold = true});
    const qsizetype before = older.service.requestLog().size();
    bool cancelled = false;
    NativeCloudDocumentReidentification reidentification;
    auto running = reidentification.run(cloudLibraryEncryptionEndToEndAccount(), older.writer.userId, older.calls,
                                        older.writer.token, false, [&] { return cancelled; });
    ASSERT_EQ(older.service.waitForHeld(1), QStringList{u"POST /api/documents/41/reidentify"_s});

    cancelled = true;
    older.service.release();
    const auto moves = waitForTask(std::move(running));

    // The whole run ends as cancelled, even though one move succeeded; that move is not handed
    // back in a partial list.
    ASSERT_FALSE(moves);
    EXPECT_TRUE(moves.error().isCancellation());
    // One listing, one read and one move. A read of 42 would mean that the flag was checked too
    // late.
    EXPECT_EQ(
        older.calledSince(before),
        (QStringList{u"GET /api/documents"_s, u"GET /api/documents/41"_s, u"POST /api/documents/41/reidentify"_s}));
    // The former id is empty, so the move that was under way did land in spite of the
    // cancellation.
    EXPECT_FALSE(*waitForTask(older.calls->storedDocument(u"41"_s, older.writer.token)));
    // The later scripts are still found under their old ids, and still sealed.
    EXPECT_TRUE(older.isSealed(u"42"_s));
    EXPECT_TRUE(older.isSealed(u"43"_s));
}
