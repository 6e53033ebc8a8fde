// Reading the service's answers to the document calls of the migration and the re-identification.
#include "service/encryption/NativeDocumentAnswers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Save = NativeMigrationSave;
using FolderSave = NativeMigrationFolderSave;

// Tells an unreadable answer apart from the errors that carry a message, which the save, finalize
// and move calls return.
bool isInvalid(const NativeAnyError& error)
{
    return error.cloudError() == NativeCloudError::invalidResponse();
}

TEST(NativeDocumentAnswersTest, LibraryRowsAndFolders)
{
    // A document counts as encrypted once one of its encryption fields is present and not null:
    // encVersion 0 is enough for b, wrappedDek alone for c and metaCt alone for d, while the nulls
    // in a and e count as absent. A folderId that isn't text, such as 7, is dropped without
    // refusing the row. For folders, nameCt takes precedence, so the plain name of f3 is ignored,
    // and f2 without either gets an empty name.
    const auto library = NativeDocumentAnswers::library(200, R"({"library":{"documents":[
        {"id":"a","encVersion":null},{"id":"b","encVersion":0},{"id":"c","wrappedDek":"w"},{"id":"d","metaCt":"m","folderId":"f1"},
        {"id":"e","wrappedDek":null,"folderId":7}],
      "folders":[{"id":"f1","name":"Act One"},{"id":"f2"},{"id":"f3","nameCt":"ct","name":"ignored"}]}})");

    ASSERT_TRUE(library);
    EXPECT_EQ(library->documents,
              (QList<NativeMigrationLibrary::Document>{{u"a"_s, false, {}},
                                                       {u"b"_s, true, {}},
                                                       {u"c"_s, true, {}},
                                                       {u"d"_s, true, u"f1"_s},
                                                       {u"e"_s, false, {}}}));
    EXPECT_EQ(library->folders,
              (QList<NativeMigrationLibrary::Folder>{
                  {u"f1"_s, u"Act One"_s, false, {}}, {u"f2"_s, u""_s, false, {}}, {u"f3"_s, {}, true, u"ct"_s}}));
}

TEST(NativeDocumentAnswersTest, LibraryRefusals)
{
    // One bad row refuses the whole listing, so a script can't silently drop out of it. Only
    // status 200 is accepted: the 201 row has a well-formed body and is refused all the same. The
    // folder without an id is an object and is therefore read and refused, unlike the [1] list
    // further down, which counts as no folders.
    const std::pair<int, const char*> refused[] = {
        {200, R"({"library":{}})"},
        {200, R"({"library":{"documents":{}}})"},
        {200, R"({"library":{"documents":[{"id":1}]}})"},
        {200, R"({"library":{"documents":["a"]}})"},
        {200, R"({"library":{"documents":[],"folders":[{"name":"x"}]}})"},
        {200, R"([])"},
        {200, R"(not json)"},
        {201, R"({"library":{"documents":[]}})"},
        {500, R"({"library":{"documents":[]}})"},
    };
    for (const auto& [status, body] : refused) {
        const auto answer = NativeDocumentAnswers::library(status, QByteArray(body));
        // This has to stop the test, because error() may only be called on a result that holds no
        // value.
        ASSERT_FALSE(answer) << body;
        EXPECT_TRUE(isInvalid(answer.error())) << body;
    }
    // Folders that are not an array of objects are no folders.
    EXPECT_TRUE(
        NativeDocumentAnswers::library(200, R"({"library":{"documents":[],"folders":[1]}})")->folders.isEmpty());
    // A missing folders key reads as an empty list, whereas a missing documents key is refused
    // above.
    EXPECT_TRUE(NativeDocumentAnswers::library(200, R"({"library":{"documents":[]}})")->folders.isEmpty());
}

TEST(NativeDocumentAnswersTest, PlaintextDocuments)
{
    // The revision 4.7 is cut to 4, not rounded. The document is written anew in compact form with
    // sorted keys, so b,a comes back as a,b, and the slash stays unescaped.
    const auto plain =
        NativeDocumentAnswers::plaintextDocument(200, R"({"document":{"revision":4.7,"document":{"b":1,"a":"x/y"}}})");
    // The result has two layers: the outer one tells whether the answer could be read, the inner
    // one whether there is a plaintext document.
    ASSERT_TRUE(plain && *plain);
    EXPECT_EQ(**plain, (NativePlaintextCloudDocument{R"({"a":"x/y","b":1})", 4}));

    // The status settles this before the body matters: an empty body is not valid JSON, yet a 404
    // is a plain "no document".
    EXPECT_EQ(*NativeDocumentAnswers::plaintextDocument(404, ""), std::nullopt);
    // An encrypted document is also no plaintext document and not an error. Either contentCt or
    // encVersion marks it, even though the inner document is missing.
    EXPECT_EQ(*NativeDocumentAnswers::plaintextDocument(200, R"({"document":{"contentCt":"c","revision":1}})"),
              std::nullopt);
    EXPECT_EQ(*NativeDocumentAnswers::plaintextDocument(200, R"({"document":{"encVersion":1}})"), std::nullopt);
    // Without an encryption field, both a numeric revision and an object as the document are
    // required. A revision given as the text "1" is refused, not converted.
    for (const char* body : {R"({"document":{"document":{}}})", R"({"document":{"revision":"1","document":{}}})",
                             R"({"document":{"revision":1,"document":[]}})", R"({"document":[]})", "{"}) {
        const auto answer = NativeDocumentAnswers::plaintextDocument(200, QByteArray(body));
        ASSERT_FALSE(answer) << body;
        EXPECT_TRUE(isInvalid(answer.error())) << body;
    }
    EXPECT_TRUE(isInvalid(NativeDocumentAnswers::plaintextDocument(500, "").error()));
}

TEST(NativeDocumentAnswersTest, StoredDocuments)
{
    const auto sealed =
        NativeDocumentAnswers::storedDocument(200, R"({"document":{"revision":3,"wrappedDek":"w","contentCt":"c"}})");
    const auto plain =
        NativeDocumentAnswers::storedDocument(200, R"({"document":{"revision":2,"document":{"id":"9"}}})");

    ASSERT_TRUE(sealed && *sealed);
    // The body has no field for the fourth value, which then comes back as empty text instead of
    // refusing the document.
    EXPECT_EQ(**sealed, NativeStoredCloudDocument::sealed(3, u"w"_s, u"c"_s, u""_s));
    ASSERT_TRUE(plain && *plain);
    EXPECT_EQ(**plain, NativeStoredCloudDocument::plaintext(R"({"id":"9"})", 2));
    // The HTML body is never treated as a malformed answer, since a 404 already means that the
    // document is absent.
    EXPECT_EQ(*NativeDocumentAnswers::storedDocument(404, "<html>"), std::nullopt);
    // A sealed document needs its revision, and a wrappedDek without contentCt is refused as
    // incomplete. The 403 row shows that reading calls ignore the service's error text and report
    // an invalid response, unlike the saving calls.
    for (const auto& [status, body] :
         {std::pair{200, R"({"document":{"wrappedDek":"w","contentCt":"c"}})"},
          std::pair{200, R"({"document":{"revision":1,"wrappedDek":"w"}})"}, std::pair{403, R"({"error":"No."})"}}) {
        const auto answer = NativeDocumentAnswers::storedDocument(status, QByteArray(body));
        ASSERT_FALSE(answer) << body;
        EXPECT_TRUE(isInvalid(answer.error())) << body;
    }
}

TEST(NativeDocumentAnswersTest, SavesFinalizeAndMoves)
{
    EXPECT_EQ(NativeDocumentAnswers::documentSave(204, ""), Save::saved);
    EXPECT_EQ(NativeDocumentAnswers::documentSave(404, ""), Save::gone);
    EXPECT_EQ(NativeDocumentAnswers::documentSave(409, ""), Save::conflict);
    EXPECT_EQ(NativeDocumentAnswers::folderSave(200, ""), FolderSave::saved);
    // A 409 for a folder depends on its code. A folder that is already private counts as saved, so
    // repeating the step does no harm. Other 409 answers mean that the name is taken, including an
    // empty body and a code that isn't text.
    EXPECT_EQ(NativeDocumentAnswers::folderSave(409, R"({"code":"folder_already_private"})"), FolderSave::saved);
    EXPECT_EQ(NativeDocumentAnswers::folderSave(409, R"({"code":"folder_name_taken"})"), FolderSave::nameTaken);
    EXPECT_EQ(NativeDocumentAnswers::folderSave(409, ""), FolderSave::nameTaken);
    EXPECT_EQ(NativeDocumentAnswers::folderSave(409, R"({"code":7})"), FolderSave::nameTaken);
    EXPECT_EQ(NativeDocumentAnswers::folderSave(404, ""), FolderSave::gone);
    // Only a 200 whose state is "encrypted" gives true. A conflict, another state or an unreadable
    // body gives false, which is an answer and not an error, so the caller can tell "not finished
    // yet" from a failed call.
    EXPECT_EQ(NativeDocumentAnswers::finalize(409, ""), false);
    EXPECT_EQ(NativeDocumentAnswers::finalize(200, R"({"state":"migrating"})"), false);
    EXPECT_EQ(NativeDocumentAnswers::finalize(200, "oops"), false);
    EXPECT_EQ(NativeDocumentAnswers::finalize(200, R"({"state":"encrypted"})"), true);
    EXPECT_EQ(NativeDocumentAnswers::move(200, ""), NativeReidentificationOutcome::moved);
    EXPECT_EQ(NativeDocumentAnswers::move(409, ""), NativeReidentificationOutcome::conflict);
    EXPECT_EQ(NativeDocumentAnswers::move(404, ""), NativeReidentificationOutcome::gone);
}

TEST(NativeDocumentAnswersTest, FailuresCarryTheServiceTextOrTheStatus)
{
    // The service's own text is used when it is there. If the body isn't JSON, is empty, or has an
    // error that isn't text or is only blanks, the message names the HTTP status instead, so the
    // user never sees an empty message.
    const auto withText = NativeDocumentAnswers::documentSave(500, R"({"error":"Disk full."})");
    const auto withoutJSON = NativeDocumentAnswers::folderSave(503, "Service Unavailable");
    const auto finalize = NativeDocumentAnswers::finalize(502, R"({"error":3})");
    const auto move = NativeDocumentAnswers::move(500, "");
    const auto blank = NativeDocumentAnswers::move(500, R"({"error":" "})");

    EXPECT_EQ(withText.error().cloudError(), NativeCloudError::message(u"Disk full."_s));
    EXPECT_EQ(withoutJSON.error().cloudError(), NativeCloudError::message(u"Quirewell Cloud returned HTTP 503."_s));
    EXPECT_EQ(finalize.error().cloudError(), NativeCloudError::message(u"Quirewell Cloud returned HTTP 502."_s));
    EXPECT_EQ(move.error().cloudError(), NativeCloudError::message(u"Quirewell Cloud returned HTTP 500."_s));
    EXPECT_EQ(blank.error().cloudError(), NativeCloudError::message(u"Quirewell Cloud returned HTTP 500."_s));
}

} // namespace
