/*
 * Builds the two Listen requests, puts the bearer token on them and has the client send and decode
 * them. listenChunkRequest builds the chunk request without a token; performListenChunk authorizes
 * that request and sends it. Both coroutines take their arguments by value, so the caller's own
 * variables may be gone before the reply arrives.
 */
#include "listen/NativeListenCalls.h"

#include "listen/ListenJSON.h"

using namespace Qt::StringLiterals;

namespace NativeListenCalls {

namespace {

void authorize(NativeURLRequest& request, const QString& token)
{
    request.setValue("Authorization", "Bearer " + token.toUtf8());
}

} // namespace

QCoro::Task<NativeCloudResult<NativeListenAPI::Studio>> listenStudio(NativeCloudAPIClient client, QString token)
{
    NativeURLRequest request = client.request(u"/api/listen/voices"_s, "GET");
    authorize(request, token);
    // The named task lives in the coroutine's frame until the reply has been awaited.
    auto sending = client.decodedResponse<NativeListenAPI::Studio>(std::move(request));
    co_return co_await sending;
}

NativeURLRequest listenChunkRequest(const NativeCloudAPIClient& client, const NativeListenAPI::Chunk& chunk,
                                    const std::optional<QString>& sharedDocumentId)
{
    NativeURLRequest request = client.request(u"/api/listen/chunk"_s, "POST");
    request.timeoutMs = chunkTimeoutMs;
    // The shared id travels in the body only, never in the path, a query or a header.
    request.body = ListenJSON::compact(NativeListenAPI::ChunkBody{chunk, u"inline"_s, sharedDocumentId}.json());
    return request;
}

QCoro::Task<NativeCloudResult<NativeListenAPI::Performed>> performListenChunk(NativeCloudAPIClient client,
                                                                              NativeListenAPI::Chunk chunk,
                                                                              std::optional<QString> sharedDocumentId,
                                                                              QString token)
{
    NativeURLRequest request = listenChunkRequest(client, chunk, sharedDocumentId);
    // listenChunkRequest leaves the token out, so the chunk is authorized here, just before
    // sending.
    authorize(request, token);
    auto sending = client.decodedResponse<NativeListenAPI::Performed>(std::move(request));
    co_return co_await sending;
}

} // namespace NativeListenCalls
