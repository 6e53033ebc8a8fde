/*
 * Runs the save, read and archive calls of NativeCloudSyncCalls through a QNetworkAccessManager
 * against a ReferenceService, and checks what the caller gets back, what the service kept and what
 * reached the support log. Tests that let the service answer by its own rules need an account that
 * is signed in and enrolled for encryption first; the others queue a scripted answer with
 * addFault, which a matching request then receives instead. Calls run one after another to their
 * end, so a step can rely on the revision the step before it left behind. The request body and the
 * refusal of an unusable id are checked without an account.
 */
#include "cloud/service/NativeCloudMovedToShared.h"
#include "cloud/service/NativeCloudSyncCalls.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Moves the task into waitForTask, so a coroutine call reads as a plain expression and has ended
// before the next statement. Temporaries in the argument, such as the object from calls() or a
// sealed document, live until the full expression ends and so outlast the coroutine. A task stored
// in a variable first would lose that guarantee.
template<typename T> T runCall(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

NativeSealedDocument sealedWithTag(const QString& tag)
{
    return {1, u"dek-"_s + tag, u"content-"_s + tag, u"meta-"_s + tag};
}

// The row that sealedWithTag(tag) should come back as, so the prefixes here and there have to stay
// the same. It has no time stamp; compare it with a row that went through withoutTime.
NativeCloudRow sealedRow(const QString& id, qint64 revision, const QString& tag)
{
    return {id, revision, std::nullopt, NativeCloudRow::Sealed{u"dek-"_s + tag, u"content-"_s + tag, u"meta-"_s + tag}};
}

// The row of a save result with the service's time stamp left out, for comparing with an expected row.
std::optional<NativeCloudRow> withoutTime(std::optional<NativeCloudRow> row)
{
    // An empty result stays empty, so a missing row still fails the comparison with an expected
    // one.
    if (row)
        row->syncedAt.reset();
    return row;
}

// Gives a text in all three cases, so it can serve as an assertion message and as the compared
// value. An unexpected success or a failure of another type then shows up as a readable mismatch
// instead of a bad access.
template<typename T> QString messageOf(const std::expected<T, NativeAnyError>& result)
{
    if (result)
        return u"(no failure)"_s;
    const auto cloud = result.error().cloudError();
    return cloud ? cloud->errorDescription() : u"(not a service error)"_s;
}

// The slash and the space both need percent-encoding: sent as they are, the slash would split the
// id into two path segments.
const QString scriptId = u"a/b c"_s;

// Gives each test its own service, log and enrolled account, so revisions start from nothing and
// log counts from zero.
class NativeCloudSyncCallsTest : public ::testing::Test {
protected:
    // Makes a new object at each use, holding pointers to the fixture's network manager and log,
    // so it must not outlive the fixture.
    NativeCloudSyncCalls calls() { return NativeCloudSyncCalls({service.baseUrl(), &network, {&log}}); }

    // The script's first upload; the row it landed as.
    NativeCloudRow upload(const QString& id = scriptId)
    {
        auto saved =
            runCall(calls().saveSealed(id, std::nullopt, u"m-1"_s, sealedWithTag(u"1"_s), std::nullopt, account.token));
        // A failed upload is recorded but doesn't stop the test; the caller then gets a default
        // row.
        EXPECT_TRUE(saved && saved->kind == NativeCloudSaveResult::Kind::saved);
        return saved && saved->row ? *saved->row : NativeCloudRow{};
    }

    // Members are initialized in the order they are declared: signing in needs the service, and
    // enrolling needs both the service and the account's token. Moving account or enrolled up
    // would use objects that don't exist yet.
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    // Keeps the outcome because an ASSERT can't stand in a member initializer. Tests that depend
    // on encryption assert it first.
    bool enrolled = service.enrollEncryption(account.token) == 201;
};

} // namespace

TEST_F(NativeCloudSyncCallsTest, aScriptsRowGoesThroughItsLife)
{
    ASSERT_TRUE(enrolled);
    const NativeCloudSyncCalls c = calls();
    const auto noRow = runCall(c.cloudRow(scriptId, account.token));
    ASSERT_TRUE(noRow) << messageOf(noRow).toStdString();
    const auto noRevision = runCall(c.cloudRevision(scriptId, account.token));
    ASSERT_TRUE(noRevision) << messageOf(noRevision).toStdString();
    // A script the service doesn't know is a successful answer holding nothing, not a failure, so
    // the outer and the inner value are checked separately.
    EXPECT_EQ(*noRow, std::nullopt);
    EXPECT_EQ(*noRevision, std::nullopt);

    // A first upload names its folder; the row lands at revision 1 in one path segment.
    const auto first =
        runCall(c.saveSealed(scriptId, std::nullopt, u"m-1"_s, sealedWithTag(u"1"_s), u"folder-9"_s, account.token));
    ASSERT_TRUE(first) << messageOf(first).toStdString();
    EXPECT_EQ(first->kind, NativeCloudSaveResult::Kind::saved);
    EXPECT_EQ(withoutTime(first->row), sealedRow(scriptId, 1, u"1"_s));
    // The time was left out of the comparison above because it differs with each run; here only
    // its presence counts.
    EXPECT_TRUE(first->row->syncedAt.has_value());
    // The save was the latest request, so the last log entry is its path. "a/b c" has become
    // "a%2Fb%20c", with the slash encoded too.
    EXPECT_EQ(service.requestLog().constLast().path, "/api/documents/a%2Fb%20c");

    // A save on the current revision lands one higher; the folder stays the first upload's.
    const auto second =
        runCall(c.saveSealed(scriptId, 1, u"m-2"_s, sealedWithTag(u"2"_s), u"folder-other"_s, account.token));
    ASSERT_TRUE(second) << messageOf(second).toStdString();
    EXPECT_EQ(withoutTime(second->row), sealedRow(scriptId, 2, u"2"_s));
    EXPECT_EQ(runCall(c.cloudRevision(scriptId, account.token)).value(), 2);
    EXPECT_EQ(withoutTime(runCall(c.cloudRow(scriptId, account.token)).value()), sealedRow(scriptId, 2, u"2"_s));
    // Kept revisions come oldest first: index 0 is the first upload, and index 1 is the second
    // save, which still carries folder-9 although folder-other was passed.
    const QList<QJsonObject> kept = service.keptRevisions(account.userId, scriptId);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].value(u"contentCt"_s).toString(), u"content-1"_s);
    EXPECT_EQ(kept[1].value(u"folderId"_s).toString(), u"folder-9"_s);

    // A save on an older revision conflicts and brings the current row.
    const auto stale = runCall(c.saveSealed(scriptId, 1, u"m-3"_s, sealedWithTag(u"3"_s), std::nullopt, account.token));
    // The base is 1 while the service is at 2, and m-3 is a mutation it hasn't seen. A conflict is
    // a result the writer handles, so the call itself succeeds.
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->kind, NativeCloudSaveResult::Kind::conflict);
    EXPECT_EQ(withoutTime(stale->row), sealedRow(scriptId, 2, u"2"_s));

    // The same save sent again after its answer was lost lands once.
    const auto again = runCall(c.saveSealed(scriptId, 1, u"m-2"_s, sealedWithTag(u"2"_s), std::nullopt, account.token));
    // The base is as old as in the save before, but m-2 has already landed. The service recognizes
    // the mutation and answers saved at revision 2; without that, a retry would conflict with its
    // own earlier success.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, NativeCloudSaveResult::Kind::saved);
    EXPECT_EQ(again->row->revision, 2);

    // Archived, then gone.
    EXPECT_EQ(runCall(c.archive(scriptId, account.token)).value(), true);
    // The boolean tells whether there was a script to archive. An unknown id gives false rather
    // than a failure.
    EXPECT_EQ(runCall(c.archive(u"no such script"_s, account.token)).value(), false);
    const auto toMissing =
        runCall(c.saveSealed(u"no such script"_s, 4, u"m-4"_s, sealedWithTag(u"4"_s), std::nullopt, account.token));
    // A save that names a base revision expects an existing script, so an unknown id is gone and
    // isn't created anew.
    EXPECT_EQ(toMissing.value(), NativeCloudSaveResult::gone());
    // Missing rows, conflicts and gone scripts are ordinary answers, and none of them may leave an
    // entry in the support log.
    EXPECT_TRUE(log.entries().isEmpty());
}

// Covers the answers that need a different action from the writer instead of a retry. They have
// types of their own, so callers can tell them apart without comparing texts.
TEST_F(NativeCloudSyncCallsTest, theServiceRefusesWhatTheWriterMustActOn)
{
    ASSERT_TRUE(enrolled);
    upload();

    // Shared: a save is moved-to-shared, a read throws it.
    ASSERT_EQ(service.markShared(account.userId, scriptId), 204);
    // One state of the script takes two forms: a save has a result kind for it, while the reads,
    // which can only return a row or a revision, report it as an error.
    EXPECT_EQ(
        runCall(calls().saveSealed(scriptId, 1, u"m-2"_s, sealedWithTag(u"2"_s), std::nullopt, account.token)).value(),
        NativeCloudSaveResult::movedToShared());
    const auto row = runCall(calls().cloudRow(scriptId, account.token));
    ASSERT_FALSE(row);
    EXPECT_TRUE(row.error().as<NativeCloudMovedToShared>());
    const auto revision = runCall(calls().cloudRevision(scriptId, account.token));
    ASSERT_FALSE(revision);
    EXPECT_TRUE(revision.error().as<NativeCloudMovedToShared>());

    // An account without encryption is told to set it up.
    const ReferenceService::Account plain = service.signIn(u"plain@example.test"_s);
    // This account is signed in but was never enrolled, so even a first upload with a valid token
    // is refused.
    const auto notSetUp =
        runCall(calls().saveSealed(u"p"_s, std::nullopt, u"m"_s, sealedWithTag(u"p"_s), std::nullopt, plain.token));
    ASSERT_FALSE(notSetUp);
    ASSERT_TRUE(notSetUp.error().as<NativeCloudSyncRefusal>());
    EXPECT_EQ(notSetUp.error().as<NativeCloudSyncRefusal>()->errorDescription(),
              u"Set up privacy for your scripts to save them to Quirewell Cloud."_s);
    EXPECT_TRUE(log.entries().isEmpty());
}

// Builds its own service instead of using the fixture, because the limit of 2048 is set when the
// service is constructed.
TEST(NativeCloudSyncCallsLimitTest, aSaveAboveTheLimitIsTooLarge)
{
    ReferenceService service({{}, true, 2048});
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const ReferenceService::Account account = service.signIn(u"writer@example.test"_s);
    ASSERT_EQ(service.enrollEncryption(account.token), 201);
    const NativeCloudSyncCalls c({service.baseUrl(), &network, {&log}});

    NativeSealedDocument large = sealedWithTag(u"x"_s);
    // 4096 characters of content exceed the 2048 by themselves, whatever the other fields add.
    large.contentCt = QString(4096, u'A');
    const auto refused = runCall(c.saveSealed(u"big"_s, std::nullopt, u"m"_s, large, std::nullopt, account.token));

    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().as<NativeCloudSyncRefusal>());
    EXPECT_EQ(refused.error().as<NativeCloudSyncRefusal>()->errorDescription(),
              u"This script is too large for Quirewell Cloud. It's kept on this computer."_s);
    // The same id, mutation and account get through with short strings, so it was the size alone
    // that caused the refusal.
    EXPECT_TRUE(
        runCall(c.saveSealed(u"big"_s, std::nullopt, u"m"_s, sealedWithTag(u"small"_s), std::nullopt, account.token)));
}

TEST_F(NativeCloudSyncCallsTest, aConflictWithoutARowIsResolvedByReadingTheRow)
{
    ASSERT_TRUE(enrolled);
    upload();
    const NativeCloudSyncCalls c = calls();
    // Two PUTs take the scripted 409, one for each save below. It has no body, so the result can't
    // carry a row. Reads aren't covered by the fault and still reach the service's real data.
    service.addFault({.method = "PUT", .path = "/api/documents/*", .count = 2, .status = 409});

    const auto bare = runCall(c.saveSealed(scriptId, 1, u"m-2"_s, sealedWithTag(u"2"_s), std::nullopt, account.token));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare.value(), NativeCloudSaveResult::conflict(std::nullopt));
    const auto resolved = runCall(c.withConflictRow(*bare, scriptId, account.token));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->kind, NativeCloudSaveResult::Kind::conflict);
    // The scripted answer kept the save from landing, so the row read back is the upload at
    // revision 1 with tag "1".
    EXPECT_EQ(withoutTime(resolved->row), sealedRow(scriptId, 1, u"1"_s));

    // Only a script the service no longer has is gone.
    const auto missing =
        runCall(c.saveSealed(u"other"_s, 1, u"m"_s, sealedWithTag(u"2"_s), std::nullopt, account.token));
    // This id was never uploaded, so the read finds no row and the conflict turns into gone.
    EXPECT_EQ(runCall(c.withConflictRow(missing.value(), u"other"_s, account.token)).value(),
              NativeCloudSaveResult::gone());
    const NativeCloudSaveResult landed = NativeCloudSaveResult::saved(sealedRow(scriptId, 1, u"1"_s));
    // A result that isn't a conflict comes back unchanged, so a caller can pass any save result
    // through withConflictRow.
    EXPECT_EQ(runCall(c.withConflictRow(landed, scriptId, account.token)).value(), landed);
}

namespace {

// One scripted answer to a save and what the caller gets.
struct SaveCase {
    const char* name;
    int status;
    QByteArray body;
    std::optional<NativeCloudSaveResult::Kind> kind; // a result of this kind, else a failure
    // Whether the result carries a row; it is looked at only when kind is set.
    bool withRow;
    QString failure; // the failure's text
    // Whether the answer adds one entry to the support log.
    bool recorded;
};

// Revision 7 is what a save on base 6, as sent below, would land as. The same body serves as the
// saved row under 201 and as the current row under 409.
const QByteArray rowBody = R"({"document":{"id":"a/b c","revision":7,"wrappedDek":"w","contentCt":"c","metaCt":"m"}})";

// The status picks the meaning first, then the body's code can change it: encryption_not_set_up
// turns a 409 into a refusal even with a row beside it, and only document_shared makes a 410
// moved-to-shared. Other failures use the body's error text, or the HTTP number if there is none.
// A case with neither kind nor failure text expects invalidResponse.
std::vector<SaveCase> saveCases()
{
    return {
        {"created with a row", 201, rowBody, NativeCloudSaveResult::Kind::saved, true, {}, false},
        {"no content", 204, {}, std::nullopt, false, {}, false},
        {"missing script", 404, {}, NativeCloudSaveResult::Kind::gone, false, {}, false},
        {"conflict with row", 409, rowBody, NativeCloudSaveResult::Kind::conflict, true, {}, false},
        {"conflict without body", 409, {}, NativeCloudSaveResult::Kind::conflict, false, {}, false},
        {"not set up wins over a row", 409,
         R"({"code":"encryption_not_set_up","document":{"id":"x","revision":1,"wrappedDek":"w","contentCt":"c","metaCt":"m"}})",
         std::nullopt, false, u"Set up privacy for your scripts to save them to Quirewell Cloud."_s, false},
        {"shared", 410, R"({"code":"document_shared"})", NativeCloudSaveResult::Kind::movedToShared, false, {}, false},
        {"gone for another reason", 410, R"({"code":"deleted","error":"Deleted."})", std::nullopt, false, u"Deleted."_s,
         true},
        {"too large",
         413,
         {},
         std::nullopt,
         false,
         u"This script is too large for Quirewell Cloud. It's kept on this computer."_s,
         false},
        {"server error with text", 500, R"({"error":"Down for a moment."})", std::nullopt, false,
         u"Down for a moment."_s, true},
        {"server error without body", 500, {}, std::nullopt, false, u"Quirewell Cloud returned HTTP 500."_s, true},
    };
}

} // namespace

TEST_F(NativeCloudSyncCallsTest, everyStatusOfASaveHasOneMeaning)
{
    for (const SaveCase& row : saveCases()) {
        SCOPED_TRACE(row.name);
        // One fault for one save, so no scripted answer is left over for the next case.
        service.addFault({.method = "PUT",
                          .path = "/api/documents/*",
                          .status = row.status,
                          .body = row.body.isEmpty() ? std::nullopt : std::optional(row.body)});
        // The log keeps growing across the cases, so the difference is compared and not the total.
        const qsizetype recordedBefore = log.entries().size();

        const auto result =
            runCall(calls().saveSealed(scriptId, 6, u"m"_s, sealedWithTag(u"x"_s), std::nullopt, account.token));

        if (row.kind) {
            ASSERT_TRUE(result) << messageOf(result).toStdString();
            EXPECT_EQ(result->kind, *row.kind);
            EXPECT_EQ(result->row.has_value(), row.withRow);
        } else {
            ASSERT_FALSE(result);
            // A refusal is looked for first because it has its own type and text. After that, an
            // empty expected text stands for invalidResponse, and any other is compared with the
            // service error's message.
            if (const auto* refusal = result.error().as<NativeCloudSyncRefusal>())
                EXPECT_EQ(refusal->errorDescription(), row.failure);
            else if (row.failure.isEmpty())
                EXPECT_EQ(result.error().cloudError(), NativeCloudError::invalidResponse());
            else
                EXPECT_EQ(messageOf(result), row.failure);
        }
        EXPECT_EQ(log.entries().size() - recordedBefore, row.recorded ? 1 : 0);
    }
}

// Unlike a save, a read accepts no success status but 200: the 201 case has a well-formed body and
// still fails.
TEST_F(NativeCloudSyncCallsTest, readsTakeOnlyAPlainOK)
{
    struct ReadCase {
        const char* name;
        int status;
        QByteArray body;
        bool readable;
    };
    // The first body holds a document for cloudRow and a top-level revision for cloudRevision, so
    // one scripted answer serves both reads. The document's 3.9 is expected to come out as 3, its
    // fraction dropped.
    const std::vector<ReadCase> cases{
        {"ok", 200,
         R"({"document":{"id":"i","revision":3.9,"wrappedDek":"w","contentCt":"c","metaCt":"m"},"revision":3})", true},
        {"created", 201,
         R"({"document":{"id":"i","revision":3,"wrappedDek":"w","contentCt":"c","metaCt":"m"},"revision":3})", false},
        {"not json", 200, "<html>", false},
        {"gone otherwise", 410, R"({"code":"other"})", false},
        {"server error", 503, {}, false},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Count 2 covers the two reads below, one answer each.
        service.addFault(
            {.method = "GET", .path = "/api/documents/*", .count = 2, .status = row.status, .body = row.body});
        const qsizetype before = log.entries().size();

        const auto read = runCall(calls().cloudRow(u"i"_s, account.token));
        const auto revision = runCall(calls().cloudRevision(u"i"_s, account.token));

        EXPECT_EQ(read.has_value(), row.readable);
        EXPECT_EQ(revision.has_value(), row.readable);
        if (row.readable) {
            EXPECT_EQ((*read)->revision, 3);
            EXPECT_EQ(*revision, 3);
        } else {
            EXPECT_EQ(read.error().cloudError(), NativeCloudError::invalidResponse());
            // Each of the two failed reads adds its own entry.
            EXPECT_EQ(log.entries().size() - before, 2);
        }
    }

    service.addFault({.method = "PATCH", .path = "/api/documents/*", .status = 204});
    EXPECT_EQ(runCall(calls().archive(u"i"_s, account.token)).value(), true);
    // Archiving reports the HTTP number and leaves out the body's error text, whereas a failed
    // save shows that text.
    service.addFault({.method = "PATCH", .path = "/api/documents/*", .status = 409, .body = R"({"error":"ignored"})"});
    const auto refused = runCall(calls().archive(u"i"_s, account.token));
    EXPECT_EQ(messageOf(refused), u"Quirewell Cloud returned HTTP 409."_s);
}

// Looks at the body directly, without a service. The folder is passed both times, so its absence
// from the later body comes from the base revision being set; that is what keeps a later save from
// moving the script.
TEST(NativeCloudSyncCallsBodyTest, onlyAFirstUploadNamesItsFolder)
{
    const NativeSealedDocument document{1, u"w"_s, u"c"_s, u"m"_s};

    const JSONObject first = NativeCloudSyncCalls::saveBody(std::nullopt, u"m-1"_s, document, u"f"_s);
    const JSONObject later = NativeCloudSyncCalls::saveBody(4, u"m-2"_s, document, u"f"_s);

    EXPECT_TRUE(first.value(u"baseRevision"_s).isNull());
    EXPECT_EQ(first.value(u"folderId"_s), JSONValue(u"f"_s));
    EXPECT_EQ(later.value(u"baseRevision"_s), JSONValue(qint64(4)));
    EXPECT_FALSE(later.contains(u"folderId"_s));
    EXPECT_EQ(later.value(u"mutationId"_s), JSONValue(u"m-2"_s));
    EXPECT_EQ(later.value(u"encVersion"_s), JSONValue(qint64(1)));
}

// URLs treat ".." as a step to the parent path, so encoding can't turn it into a document's
// segment. The call fails before anything is sent, with the same error as an unreadable answer;
// the empty request log proves that nothing went out.
TEST(NativeCloudSyncCallsPathTest, anIdThatCannotBeOneSegmentIsNeverSent)
{
    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    const NativeCloudSyncCalls c({service.baseUrl(), &network, {&log}});

    const auto row = runCall(c.cloudRow(u".."_s, u"token"_s));

    ASSERT_FALSE(row);
    EXPECT_EQ(row.error().cloudError(), NativeCloudError::invalidResponse());
    EXPECT_TRUE(service.requestLog().isEmpty());
}
