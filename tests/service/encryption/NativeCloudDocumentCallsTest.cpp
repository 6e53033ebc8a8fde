// The document calls as they reach the reference service: paths, methods, headers, bodies and answers
// scripted through its faults.
#include "service/encryption/NativeCloudDocumentCalls.h"

#include "reporting/support/NativeSupportLog.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Waits for the coroutine to finish, so calls reach the service strictly one after another.
// Scripted answers for the same path and the order of the request log rely on that.
template<typename T> T runTask(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// No test here opens this document, so its fields don't have to decrypt.
const NativeSealedDocument sealed{1, u"w"_s, u"c"_s, u"m"_s};

class NativeCloudDocumentCallsTest : public ::testing::Test {
protected:
    // Builds a new object for each call. As a temporary it lives until the end of the full
    // expression, so it outlasts the wait in runTask. The network and log are passed by address
    // and belong to the fixture.
    NativeCloudDocumentCalls calls() { return NativeCloudDocumentCalls({service.baseUrl(), &network, {&log}}); }

    // Answers for the same method and path are used in the order they were added. Two PUT answers
    // of 409 and 503 serve the first and the second save.
    void answer(const QByteArray& method, const QByteArray& path, int status, const QByteArray& body = {})
    {
        service.addFault({.method = method, .path = path, .status = status, .body = body});
    }

    ReferenceService service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
};

TEST_F(NativeCloudDocumentCallsTest, IdsTravelAsOneEncodedSegmentWithTheToken)
{
    // The id "a/b c" has to arrive as a%2Fb%20c. An unencoded slash would split it into two path
    // segments and address something else.
    answer("GET", "/api/documents/a%2Fb%20c", 200, R"({"document":{"revision":3,"document":{"x":1}}})");
    answer("PUT", "/api/documents/a%2Fb%20c", 200);
    // A 409 is not always a refusal: with this code the folder already has its sealed name, so the
    // call reports it as saved. The code folder_name_taken gives nameTaken instead.
    answer("PATCH", "/api/folders/f%2F1", 409, R"({"code":"folder_already_private"})");
    answer("POST", "/api/documents/a%2Fb%20c/reidentify", 404);

    const auto plain = runTask(calls().plaintextDocument(u"a/b c"_s, u"t0k"_s));
    const auto saved = runTask(calls().saveDocument(u"a/b c"_s, 3, sealed, u"t0k"_s));
    const auto folder = runTask(calls().saveFolderName(u"f/1"_s, {u"n"_s, u"i"_s}, u"t0k"_s));
    const auto moved = runTask(calls().moveDocument(u"a/b c"_s, u"new"_s, 3, sealed, u"t0k"_s));

    ASSERT_TRUE(plain && *plain);
    // The document comes back as the JSON text of the inner object, with the revision taken from
    // beside it.
    EXPECT_EQ(**plain, (NativePlaintextCloudDocument{R"({"x":1})", 3}));
    EXPECT_EQ(saved, NativeMigrationSave::saved);
    EXPECT_EQ(folder, NativeMigrationFolderSave::saved);
    EXPECT_EQ(moved, NativeReidentificationOutcome::gone);
    const auto requests = service.requestLog();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[2].method, "PATCH");
    for (const auto& request : requests)
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer"));
}

TEST_F(NativeCloudDocumentCallsTest, FailuresAndRefusalsAsTheCallerSeesThem)
{
    answer("PUT", "/api/documents/d1", 409);
    answer("PUT", "/api/documents/d1", 503, "Service Unavailable");
    answer("PATCH", "/api/folders/f1", 409, R"({"code":"folder_name_taken"})");
    // Both a 409 and a 200 that still says "migrating" mean not finished. They come back as false,
    // not as an error.
    answer("POST", "/api/encryption/finalize", 409);
    answer("POST", "/api/encryption/finalize", 200, R"({"state":"migrating"})");
    answer("GET", "/api/documents/d1", 401);

    EXPECT_EQ(runTask(calls().saveDocument(u"d1"_s, 1, sealed, u"t"_s)), NativeMigrationSave::conflict);
    const auto unavailable = runTask(calls().saveDocument(u"d1"_s, 1, sealed, u"t"_s));
    EXPECT_EQ(runTask(calls().saveFolderName(u"f1"_s, {u"n"_s, u"i"_s}, u"t"_s)), NativeMigrationFolderSave::nameTaken);
    EXPECT_EQ(runTask(calls().finalizeEncryption(u"t"_s)), false);
    EXPECT_EQ(runTask(calls().finalizeEncryption(u"t"_s)), false);
    const auto unauthorized = runTask(calls().storedDocument(u"d1"_s, u"t"_s));

    ASSERT_FALSE(unavailable);
    // The message is built from the status; the body "Service Unavailable" doesn't appear in it.
    EXPECT_EQ(unavailable.error().cloudError(), NativeCloudError::message(u"Quirewell Cloud returned HTTP 503."_s));
    ASSERT_FALSE(unauthorized);
    // A 401 has its own error and not the general HTTP text, so a caller can tell it apart.
    EXPECT_EQ(unauthorized.error().cloudError(), NativeCloudError::unauthorized());
}

TEST_F(NativeCloudDocumentCallsTest, DotIdsAreRefusedBeforeAnythingIsSent)
{
    // Percent-encoding doesn't help with these ids. An empty one would address the collection
    // itself, and URL handling resolves "." and ".." as path steps, so the request would go to
    // another path.
    for (const QString& id : {u""_s, u"."_s, u".."_s}) {
        const auto stored = runTask(calls().storedDocument(id, u"t"_s));
        const auto saved = runTask(calls().saveDocument(id, 1, sealed, u"t"_s));
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().cloudError(), NativeCloudError::invalidResponse());
        ASSERT_FALSE(saved);
    }

    // The empty log shows that the errors above arose before any request was made.
    EXPECT_TRUE(service.requestLog().isEmpty());
}

TEST_F(NativeCloudDocumentCallsTest, TheListingGivesIdsInOrder)
{
    // "B" before "a" would be swapped by a sort that ignores case, and one row has an encVersion
    // while the other has none, so the listing must keep the order and both sorts of row.
    answer("GET", "/api/documents", 200, R"({"library":{"documents":[{"id":"B"},{"id":"a","encVersion":1}]}})");

    EXPECT_EQ(runTask(calls().cloudDocumentIDs(u"t"_s)), (QStringList{u"B"_s, u"a"_s}));
}

TEST(NativeCloudDocumentCallsBodies, SaveBodiesCarryEveryKeyAndAFreshMutationId)
{
    // Two bodies from the same input, so a difference between them can only come from the call
    // itself.
    const JSONObject first = NativeCloudDocumentCalls::documentSaveBody(7, sealed);
    const JSONObject second = NativeCloudDocumentCalls::documentSaveBody(7, sealed);
    const JSONObject move = NativeCloudDocumentCalls::moveBody(u"n"_s, 7, sealed);

    // Compares the whole set, so an extra key fails the test just as a lost one does.
    EXPECT_EQ(QSet<QString>(first.keyBegin(), first.keyEnd()),
              (QSet<QString>{u"baseRevision"_s, u"mutationId"_s, u"encVersion"_s, u"wrappedDek"_s, u"contentCt"_s,
                             u"metaCt"_s}));
    const QString id = *first.value(u"mutationId"_s).as<QString>();
    EXPECT_EQ(id, id.toLower());
    // 32 hex digits and four hyphens; the braces QUuid writes by default would make it 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_NE(first.value(u"mutationId"_s), second.value(u"mutationId"_s));
    EXPECT_EQ(move.value(u"newId"_s), JSONValue(u"n"_s));
    EXPECT_EQ(move.value(u"baseRevision"_s), JSONValue(7));
    EXPECT_EQ(NativeCloudDocumentCalls::folderSaveBody({u"n"_s, u"i"_s}).value(u"expectPlaintext"_s), JSONValue(true));
}

} // namespace
