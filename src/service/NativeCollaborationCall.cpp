/*
 * Turns a collaboration call into an HTTP exchange and its outcome into either a value or an error
 * of the collaboration's own kind. A request is built first and stays an expected value, so a
 * refused path travels through confirm() unsent. confirm() hands it to sharedDone(), which relies
 * on sharedCall() for sending, the status check and parsing. Failed sends pass through
 * sharedError(), while bad statuses are translated in sharedCall() itself. The coroutines hold the
 * client by reference, so it must outlive the call.
 */
#include "service/NativeCollaborationCall.h"

#include "service/NativeCollaborationWire.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

using namespace Qt::StringLiterals;

namespace NativeCollaborationCall {

NativeCollaborationResult<NativeURLRequest> request(const NativeCloudAPIClient& client,
                                                    const std::optional<QString>& path, const QByteArray& method,
                                                    const QString& token, int timeoutMs,
                                                    const std::optional<JSONObject>& body)
{
    if (!path)
        return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidRequest()));
    NativeURLRequest made = client.request(*path, method);
    made.setValue("Authorization", "Bearer " + token.toUtf8());
    made.setValue("Cache-Control", "no-store");
    made.timeoutMs = timeoutMs;
    if (body) {
        // Writing can fail too, and its error is returned as it is, so no request leaves with a
        // missing or partial body.
        auto bytes = JsonWriter::write(JSONValue(*body), {JsonFormat::Layout::Compact, false, false});
        if (!bytes)
            return std::unexpected(NativeAnyError(bytes.error()));
        made.body = std::move(*bytes);
    }
    return made;
}

QCoro::Task<NativeCollaborationResult<JSONObject>> sharedCall(const NativeCloudAPIClient& client,
                                                              NativeURLRequest request)
{
    auto sending = client.httpResponse(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(sharedError(std::move(answer.error())));
    if (!answer->isSuccess()) {
        // The header is optional: without it the error is built from status and body alone.
        const std::optional<QByteArray> retryAfter = answer->value("Retry-After");
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::from(
            answer->status, answer->body,
            retryAfter ? std::optional<QString>(QString::fromLatin1(*retryAfter)) : std::nullopt)));
    }
    // Valid JSON is not enough: an answer of [] parses but is refused, because callers look up
    // members by key.
    auto parsed = JsonReader::read(answer->body);
    if (!parsed || !parsed->is<JSONObject>())
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    co_return std::move(*parsed->as<JSONObject>());
}

QCoro::Task<NativeCollaborationResult<void>> sharedDone(const NativeCloudAPIClient& client, NativeURLRequest request)
{
    auto sending = sharedCall(client, std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // boolean() gives nothing for a missing or non-boolean member, and nothing differs from true,
    // so {}, {"ok": false} and {"ok": 1} all end as invalidResponse.
    if (NativeCollaborationWire::boolean(NativeCollaborationWire::field(*answer, u"ok"_s)) != true)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    co_return {};
}

QCoro::Task<NativeCollaborationResult<void>> confirm(const NativeCloudAPIClient& client,
                                                     NativeCollaborationResult<NativeURLRequest> made)
{
    if (!made)
        co_return std::unexpected(std::move(made.error()));
    auto sending = sharedDone(client, std::move(*made));
    co_return co_await sending;
}

NativeAnyError sharedError(NativeAnyError error)
{
    // Tested first so that a cancelled request is not reported as offline by the transport check
    // below.
    if (error.as<NativeSharedSyncError>() || error.isCancellation())
        return error;
    if (const std::optional<NativeCloudError> cloud = error.cloudError()) {
        switch (cloud->kind()) {
        case NativeCloudError::Kind::unauthorized:
            return NativeSharedSyncError::signedOut();
        case NativeCloudError::Kind::updateRequired:
            return NativeSharedSyncError::updateRequired();
        default:
            return NativeSharedSyncError::invalidResponse();
        }
    }
    if (error.as<NativeURLError>())
        return NativeSharedSyncError::offline();
    return error;
}

} // namespace NativeCollaborationCall
