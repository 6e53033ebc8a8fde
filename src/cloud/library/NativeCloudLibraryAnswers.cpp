// The readers of the cloud library calls' answers, apart from the calls so that a fuzzer can build them alone.
#include "cloud/library/NativeCloudLibraryCalls.h"

#include "cloud/service/NativeCloudSyncRefusal.h"
#include "errors/NativeAPIFailure.h"
#include "service/NativeCollaborationWire.h"
#include "service/encryption/NativeDocumentAnswers.h"

#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

// Follows the body down through nullable pointers, so JSON that can't be read, a missing "library"
// and a "documents" that is no array all end at the one check below. The pointers look into
// `answer`, which therefore has to live until both loops are done.
std::optional<NativeCloudLibraryListing> NativeCloudLibraryCalls::listing(QByteArrayView body)
{
    const auto answer = JsonReader::read(body);
    const JSONObject* outer = answer ? wire::object(&*answer) : nullptr;
    const JSONObject* library = outer ? wire::object(wire::field(*outer, u"library"_s)) : nullptr;
    const JSONValue* documents = library ? wire::field(*library, u"documents"_s) : nullptr;
    if (!documents || !documents->is<JSONArray>())
        return std::nullopt;

    NativeCloudLibraryListing result;
    for (const JSONValue& element : *documents->as<JSONArray>()) {
        std::optional<CloudLibraryDocument> document = CloudLibraryDocument::read(&element);
        // One unreadable element discards the whole listing. Of three documents with a bad second
        // one the caller gets nothing, not two, and so can't take a shortened list for the full
        // library.
        if (!document)
            return std::nullopt;
        result.documents.append(std::move(*document));
    }
    // Missing or null "folders" gives the documents with an empty folder list, but another value
    // that is no array, such as {}, refuses the whole answer.
    const JSONValue* folders = wire::field(*library, u"folders"_s);
    if (!folders || folders->isNull())
        return result;
    if (!folders->is<JSONArray>())
        return std::nullopt;
    for (const JSONValue& element : *folders->as<JSONArray>()) {
        std::optional<CloudLibraryFolder> folder = CloudLibraryFolder::read(&element);
        if (!folder)
            return std::nullopt;
        result.folders.append(std::move(*folder));
    }
    return result;
}

std::expected<NativeCloudFolderWrite, NativeAnyError> NativeCloudLibraryCalls::folderWriteAnswer(int status,
                                                                                                 QByteArrayView body)
{
    if (status >= 200 && status <= 299)
        return NativeCloudFolderWrite::done;
    if (status == 404)
        return NativeCloudFolderWrite::notFound;
    // The body matters here just to tell two meanings of 409 apart. When no object or no string
    // "code" can be read from it, `code` is empty, compares unequal to the text and the answer
    // counts as an ordinary conflict.
    if (status == 409) {
        const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
        const std::optional<QString> code = answer ? wire::string(wire::field(*answer, u"code"_s)) : std::nullopt;
        if (code == u"encryption_not_set_up"_s)
            return std::unexpected(NativeAnyError(NativeCloudSyncRefusal::notSetUp()));
        return NativeCloudFolderWrite::conflict;
    }
    return std::unexpected(
        NativeAnyError(NativeAPIFailure{NativeDocumentAnswers::failure(status, body), std::nullopt, std::nullopt}));
}
