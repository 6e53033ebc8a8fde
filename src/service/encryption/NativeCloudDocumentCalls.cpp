/*
 * Sends the document, folder and finalize calls with a bearer token and hands each answer to
 * NativeDocumentAnswers. A call builds its path and, where needed, its JSON body; request joins
 * them with the token, and answer sends the result through the client. The reader gets the status
 * along with the body, so what a status means for a call is settled there, not here. Failures to
 * build or send end the call before any reader runs.
 */
#include "service/encryption/NativeCloudDocumentCalls.h"

#include "service/NativeCollaborationPath.h"
#include "service/encryption/NativeDocumentAnswers.h"

#include "platform/JsonWriter.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The four sealed fields that saving and moving a document have in common; a field added here
// reaches both bodies.
JSONObject sealedBody(const NativeSealedDocument& sealed)
{
    return {{u"encVersion"_s, sealed.encVersion},
            {u"wrappedDek"_s, sealed.wrappedDek},
            {u"contentCt"_s, sealed.contentCt},
            {u"metaCt"_s, sealed.metaCt}};
}

} // namespace

JSONObject NativeCloudDocumentCalls::documentSaveBody(qint64 baseRevision, const NativeSealedDocument& sealed)
{
    JSONObject body = sealedBody(sealed);
    body.insert(u"baseRevision"_s, baseRevision);
    // A new random id for each body built, so two bodies for the same save differ in it. Building
    // the body again is therefore not the same as resending it.
    body.insert(u"mutationId"_s, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    return body;
}

JSONObject NativeCloudDocumentCalls::folderSaveBody(const NativeSealedFolderName& sealed)
{
    // expectPlaintext is true for every folder save, whatever the sealed name holds.
    return {{u"nameCt"_s, sealed.nameCt}, {u"nameIdx"_s, sealed.nameIdx}, {u"expectPlaintext"_s, true}};
}

JSONObject NativeCloudDocumentCalls::moveBody(const QString& newID, qint64 baseRevision,
                                              const NativeSealedDocument& sealed)
{
    // Carries the base revision like a save, but no mutationId; the document's new id goes along
    // instead.
    JSONObject body = sealedBody(sealed);
    body.insert(u"newId"_s, newID);
    body.insert(u"baseRevision"_s, baseRevision);
    return body;
}

// Gives nothing when the id can't stand as one path segment; request then turns that into no
// request. Only the id is encoded, so the collection and suffix must be ready for a URL and the
// suffix needs its own slash: "documents", "d1" and "/reidentify" give
// "/api/documents/d1/reidentify".
std::optional<QString> NativeCloudDocumentCalls::path(const QString& collection, const QString& id,
                                                      const QString& suffix)
{
    // The lambda names QString as its return type because joining with + may yield a
    // string-builder expression, depending on the build settings, and the optional must hold a
    // finished string.
    return NativeCollaborationPath::segment(id).transform(
        [&](const QString& encoded) -> QString { return u"/api/"_s + collection + u'/' + encoded + suffix; });
}

std::optional<NativeURLRequest> NativeCloudDocumentCalls::request(const std::optional<QString>& path,
                                                                  const QByteArray& method, const QString& token,
                                                                  const std::optional<JSONObject>& body) const
{
    if (!path)
        return std::nullopt;
    NativeURLRequest made = m_client.request(*path, method);
    made.setValue("Authorization", "Bearer " + token.toUtf8());
    if (body) {
        auto bytes = JsonWriter::write(*body, JsonFormat{JsonFormat::Layout::Compact, false, false});
        // A body that can't be written stops the request, so nothing goes out with an empty body
        // in its place.
        if (!bytes)
            return std::nullopt;
        made.body = *bytes;
    }
    return made;
}

QCoro::Task<NativeCloudResult<NativeHTTPResponse>> NativeCloudDocumentCalls::answer(const std::optional<QString>& path,
                                                                                    QByteArray method, QString token,
                                                                                    std::optional<JSONObject> body,
                                                                                    int timeoutMs) const
{
    std::optional<NativeURLRequest> made = request(path, method, token, body);
    // A refused id and an unwritable body both end here as invalidResponse, with nothing sent.
    if (!made)
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    // A timeout of 0 or less keeps the one the client's request() set.
    if (timeoutMs > 0)
        made->timeoutMs = timeoutMs;
    co_return co_await m_client.httpResponse(std::move(*made));
}

QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>>
NativeCloudDocumentCalls::migrationLibrary(QString token) const
{
    auto sent = co_await answer(u"/api/documents"_s, "GET", token);
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::library(sent->status, sent->body);
}

// Fetches the whole library and keeps just the ids, in the listed order. An empty library gives an
// empty list, while a failure is passed on, so the two can be told apart.
QCoro::Task<std::expected<QStringList, NativeAnyError>> NativeCloudDocumentCalls::cloudDocumentIDs(QString token) const
{
    auto listed = co_await migrationLibrary(std::move(token));
    if (!listed)
        co_return std::unexpected(std::move(listed.error()));
    QStringList ids;
    for (const NativeMigrationLibrary::Document& document : listed->documents)
        ids.append(document.id);
    co_return ids;
}

// Sends the same GET as storedDocument; the two differ in the reader that takes the answer. The
// result has two layers: an error for a failed call, and an empty optional for an answer without
// such a document.
QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
NativeCloudDocumentCalls::plaintextDocument(QString id, QString token) const
{
    auto sent = co_await answer(path(u"documents"_s, id), "GET", token);
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::plaintextDocument(sent->status, sent->body);
}

QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
NativeCloudDocumentCalls::storedDocument(QString id, QString token) const
{
    auto sent = co_await answer(path(u"documents"_s, id), "GET", token);
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::storedDocument(sent->status, sent->body);
}

// baseRevision goes out unchanged beside the sealed fields, so the caller must pass the revision
// its edit started from.
QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>>
NativeCloudDocumentCalls::saveDocument(QString id, qint64 baseRevision, NativeSealedDocument sealed,
                                       QString token) const
{
    auto sent = co_await answer(path(u"documents"_s, id), "PUT", token, documentSaveBody(baseRevision, sealed));
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::documentSave(sent->status, sent->body);
}

QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
NativeCloudDocumentCalls::saveFolderName(QString id, NativeSealedFolderName sealed, QString token) const
{
    auto sent = co_await answer(path(u"folders"_s, id), "PATCH", token, folderSaveBody(sealed));
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::folderSave(sent->status, sent->body);
}

// Sends no body. The bool is what the reader makes of the answer; a request that failed to go
// through comes back as an error, not as false.
QCoro::Task<std::expected<bool, NativeAnyError>> NativeCloudDocumentCalls::finalizeEncryption(QString token) const
{
    auto sent = co_await answer(u"/api/encryption/finalize"_s, "POST", token);
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::finalize(sent->status, sent->body);
}

QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
NativeCloudDocumentCalls::moveDocument(QString formerID, QString newID, qint64 baseRevision,
                                       NativeSealedDocument sealed, QString token) const
{
    // The former id goes in the path and the new one in the body, so swapping them would address
    // the wrong document. This call sets its own timeout of 60,000 ms, one minute; the others keep
    // the client's.
    auto sent = co_await answer(path(u"documents"_s, formerID, u"/reidentify"_s), "POST", token,
                                moveBody(newID, baseRevision, sealed), 60'000);
    if (!sent)
        co_return std::unexpected(std::move(sent.error()));
    co_return NativeDocumentAnswers::move(sent->status, sent->body);
}
