/*
 * Sends the cloud library's requests as coroutines over the service client. The listing goes out
 * by itself and is decoded from the answer's body. Creating, renaming, deleting and moving each
 * prepare a path and, where needed, a JSON body, then hand both to one shared write that sends
 * them and turns the HTTP status into an outcome. The object holds nothing but the client, and the
 * token comes with each call.
 */
#include "cloud/library/NativeCloudLibraryCalls.h"

#include "crypto/documents/NativeSealedFolderName.h"
#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/encryption/NativeCloudDocumentCalls.h"

#include "platform/JsonWriter.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

NativeAnyError invalid()
{
    return NativeAnyError(NativeCloudError::invalidResponse());
}

// Creating and renaming share these two fields; creating adds the id to them, while renaming has
// it in the path.
JSONObject sealedBody(const NativeSealedFolderName& sealed)
{
    return {{u"nameCt"_s, sealed.nameCt}, {u"nameIdx"_s, sealed.nameIdx}};
}

// The listing answer as the client's decoding call reads it.
struct CloudLibraryResponse {
    NativeCloudLibraryListing library;

    // Passes on the refusal of listing(), so a malformed body becomes a decoding failure and not
    // an empty library.
    static std::optional<CloudLibraryResponse> decoded(QByteArrayView body)
    {
        auto listing = NativeCloudLibraryCalls::listing(body);
        if (!listing)
            return std::nullopt;
        return CloudLibraryResponse{std::move(*listing)};
    }
};

} // namespace

NativeCloudLibraryAPI::Task<NativeCloudLibraryListing> NativeCloudLibraryCalls::cloudLibrary(QString token) const
{
    NativeURLRequest request = m_client.request(u"/api/documents"_s, "GET");
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    // The call may outlive this object: it sends through a copy of the client, kept in the call's frame.
    const NativeCloudAPIClient client = m_client;
    auto sending = client.decodedResponse<CloudLibraryResponse>(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->library);
}

// The parameters are taken by value because a coroutine keeps them in its frame across the await;
// a reference could dangle once the caller has gone on.
NativeCloudLibraryAPI::Task<NativeCloudFolderWrite> NativeCloudLibraryCalls::folderWrite(std::optional<QString> path,
                                                                                         QByteArray method,
                                                                                         std::optional<JSONObject> body,
                                                                                         QString token) const
{
    // An id that can't be one path segment never leaves this computer.
    if (!path)
        co_return std::unexpected(invalid());
    NativeURLRequest request = m_client.request(*path, method);
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    if (body) {
        auto bytes = JsonWriter::write(*body, JsonFormat{JsonFormat::Layout::Compact, false, false});
        if (!bytes)
            co_return std::unexpected(NativeAnyError(bytes.error()));
        request.body = *bytes;
    }
    // The copy is used again after the await, for its weak `supportLog`. If the log is gone by
    // then, lock() gives null and the result is returned unrecorded.
    const NativeCloudAPIClient client = m_client;
    auto sending = client.httpResponse(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // A status that gets this far is an answer to interpret: 404 becomes notFound and a plain 409
    // becomes conflict, both on the value side of the result.
    auto result = folderWriteAnswer(answer->status, answer->body);
    // Outcomes and the refusal are answers; only the generic failure is recorded.
    if (const std::shared_ptr<NativeSupportLog> log = client.supportLog.lock();
        !result && result.error().as<NativeAPIFailure>() && log)
        log->record(result.error(), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    co_return result;
}

NativeCloudLibraryAPI::Task<NativeCloudFolderWrite>
NativeCloudLibraryCalls::createFolder(QString id, NativeSealedFolderName sealed, QString token) const
{
    JSONObject body = sealedBody(sealed);
    // The path is fixed for a create and the id travels in the body, unlike the other writes,
    // where the id is part of the path.
    body.insert(u"id"_s, id);
    auto writing = folderWrite(u"/api/folders"_s, "POST", std::move(body), std::move(token));
    co_return co_await writing;
}

NativeCloudLibraryAPI::Task<NativeCloudFolderWrite>
NativeCloudLibraryCalls::renameFolder(QString id, NativeSealedFolderName sealed, QString token) const
{
    // An id that gives no path is passed on as an empty optional, which folderWrite refuses before
    // it builds a request.
    auto writing =
        folderWrite(NativeCloudDocumentCalls::path(u"folders"_s, id), "PATCH", sealedBody(sealed), std::move(token));
    co_return co_await writing;
}

NativeCloudLibraryAPI::Task<NativeCloudFolderWrite> NativeCloudLibraryCalls::deleteFolder(QString id,
                                                                                          QString token) const
{
    // Deleting a folder the service answers with 404 gives notFound, which the caller receives as
    // an outcome and not as an error.
    auto writing =
        folderWrite(NativeCloudDocumentCalls::path(u"folders"_s, id), "DELETE", std::nullopt, std::move(token));
    co_return co_await writing;
}

NativeCloudLibraryAPI::Task<NativeCloudFolderWrite>
NativeCloudLibraryCalls::moveDocument(QString id, std::optional<QString> folderId, QString token) const
{
    // The key is sent in both cases: {"folderId": "a1"} for folder a1 and {"folderId": null} for
    // no folder. Without the key the body would not say where the document goes.
    JSONObject body{{u"folderId"_s, folderId ? JSONValue(*folderId) : JSONValue(nullptr)}};
    auto writing =
        folderWrite(NativeCloudDocumentCalls::path(u"documents"_s, id), "PATCH", std::move(body), std::move(token));
    co_return co_await writing;
}

// The task carries no result, so the caller learns just that the client's sign-out has finished.
QCoro::Task<void> NativeCloudLibraryCalls::signOut(QString token) const
{
    auto ending = m_client.signOut(std::move(token));
    co_await ending;
}
