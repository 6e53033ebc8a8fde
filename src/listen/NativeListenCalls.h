#pragma once

#include "listen/NativeListenAPI.h"

#include "service/NativeCloudAPIClient.h"

#include <QCoro/QCoroTask>

#include <optional>

// The Listen calls of the service client: the studio voices with the account's allowance, and one chunk
// performed as audio. Each adds the bearer token it is given and decodes through the client, which maps
// every failure (the 403 refusals of Listen and Analysis included) to the client's errors.
namespace NativeListenCalls {

inline constexpr int chunkTimeoutMs = 90'000;

// GET "/api/listen/voices".
QCoro::Task<NativeCloudResult<NativeListenAPI::Studio>> listenStudio(NativeCloudAPIClient client, QString token);
// POST "/api/listen/chunk" with {"chunk", "delivery": "inline", "documentId"?}, 90 s, no authorization.
NativeURLRequest listenChunkRequest(const NativeCloudAPIClient& client, const NativeListenAPI::Chunk& chunk,
                                    const std::optional<QString>& sharedDocumentId);
QCoro::Task<NativeCloudResult<NativeListenAPI::Performed>> performListenChunk(NativeCloudAPIClient client,
                                                                              NativeListenAPI::Chunk chunk,
                                                                              std::optional<QString> sharedDocumentId,
                                                                              QString token);

} // namespace NativeListenCalls
