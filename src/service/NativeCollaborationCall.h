#pragma once

#include "service/NativeCloudAPIClient.h"
#include "service/NativeCollaborationAPI.h"

#include "platform/JSONValue.h"

#include <optional>
#include <type_traits>

// The one path every collaboration call takes: the collaboration request, sharedCall() for answers that
// carry data, sharedDone() for answers that only confirm, and sharedError() for what fails on the way.
// Internal to the collaboration calls of the service client.
namespace NativeCollaborationCall {

inline constexpr int standardTimeoutMs = 15'000;
// The first share, snapshot uploads and rotations carry whole scripts.
inline constexpr int longTimeoutMs = 60'000;

// The service request for `path` with the bearer token, "Cache-Control: no-store", the time limit and the
// body written as compact JSON. A path that could not be made (an id that can't be one segment) is an
// invalidRequest, before anything is sent.
NativeCollaborationResult<NativeURLRequest> request(const NativeCloudAPIClient& client,
                                                    const std::optional<QString>& path, const QByteArray& method,
                                                    const QString& token, int timeoutMs = standardTimeoutMs,
                                                    const std::optional<JSONObject>& body = std::nullopt);

// Sends and gives the JSON object of a 2xx answer. Another status is NativeSharedSyncError::from(); a body
// that is not a JSON object is invalidResponse.
QCoro::Task<NativeCollaborationResult<JSONObject>> sharedCall(const NativeCloudAPIClient& client,
                                                              NativeURLRequest request);
// Sends and succeeds only when the answer holds "ok": true.
QCoro::Task<NativeCollaborationResult<void>> sharedDone(const NativeCloudAPIClient& client, NativeURLRequest request);

// The caller's error for a failed send: unauthorized → signedOut, updateRequired → updateRequired, another
// service error → invalidResponse, any transport failure → offline; cancellations and the
// collaboration's own errors unchanged.
NativeAnyError sharedError(NativeAnyError error);

// A made request sent with sharedCall() and its answer read by `read` (an answer reader of
// NativeCollaborationAnswers).
template<typename Read, typename T = typename std::invoke_result_t<Read, const JSONObject&>::value_type>
QCoro::Task<NativeCollaborationResult<T>> readAnswer(const NativeCloudAPIClient& client,
                                                     NativeCollaborationResult<NativeURLRequest> made, Read read)
{
    if (!made)
        co_return std::unexpected(std::move(made.error()));
    auto sending = sharedCall(client, std::move(*made));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    auto value = read(*answer);
    if (!value)
        co_return std::unexpected(NativeAnyError(value.error()));
    if constexpr (std::is_void_v<T>)
        co_return {};
    else
        co_return std::move(*value);
}

// A made request sent with sharedDone().
QCoro::Task<NativeCollaborationResult<void>> confirm(const NativeCloudAPIClient& client,
                                                     NativeCollaborationResult<NativeURLRequest> made);

} // namespace NativeCollaborationCall
