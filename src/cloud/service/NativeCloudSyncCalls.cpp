/*
 * Puts the sync requests through one coroutine template, which checks the path, adds token and
 * body, sends, and lets a reader given by the caller turn status and body into a typed result. The
 * public methods differ in path, HTTP method, body, time-out and reader. A generic failure may
 * gain the service's retry time before it is recorded and returned.
 */
#include "cloud/service/NativeCloudSyncCalls.h"

#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"
#include "service/NativeSharedSyncError.h"
#include "service/encryption/NativeCloudDocumentCalls.h"

#include "platform/JsonWriter.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// 60 s, used for saves; the other calls pass 0.
constexpr int saveTimeoutMs = 60'000;

} // namespace

// `read` is a plain function pointer, so it can't capture anything that might be gone when the
// answer arrives. T is named by the caller and has to match the reader's result.
template<typename T>
NativeCloudSyncAPI::Task<T>
NativeCloudSyncCalls::call(QString path, QByteArray method, QString token, std::optional<JSONObject> body,
                           int timeoutMs, std::expected<T, NativeAnyError> (*read)(int, QByteArrayView)) const
{
    // An id that cannot be one path segment never leaves this computer.
    if (path.isEmpty())
        co_return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    NativeURLRequest request = m_client.request(path, method);
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    if (body) {
        // A body that can't be written as JSON ends the call with the writer's error before
        // anything is sent.
        auto bytes = JsonWriter::write(*body, JsonFormat{JsonFormat::Layout::Compact, false, false});
        if (!bytes)
            co_return std::unexpected(NativeAnyError(bytes.error()));
        request.body = *bytes;
    }
    // 0 keeps the time-out that the request already has from the client.
    if (timeoutMs > 0)
        request.timeoutMs = timeoutMs;

    // The call may outlive this object: it sends through a copy of the client, kept in the call's frame.
    const NativeCloudAPIClient client = m_client;
    auto sending = client.httpResponse(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // The reader gets a view of bytes that `answer` owns, so its result must not keep that view
    // beyond this call.
    std::expected<T, NativeAnyError> result = read(answer->status, answer->body);
    // The service's own word on when to ask again travels with the failure, so no retry comes sooner.
    if (!result) {
        if (const auto* failure = result.error().template as<NativeAPIFailure>()) {
            const std::optional<QByteArray> header = answer->value("Retry-After");
            // With "Retry-After: 120" the failure leaves with a `retryAfter` of 120; a wait of
            // zero or less leaves it as the reader made it.
            const std::optional<double> wait = NativeSharedSyncError::retryAfterSeconds(
                header ? std::optional<QString>(QString::fromLatin1(*header)) : std::nullopt);
            if (wait && *wait > 0) {
                // `failure` points into `result`, so the failure is copied before `result` is
                // overwritten. Recording comes after this step, so the log gets the wait too.
                NativeAPIFailure asked = *failure;
                asked.retryAfter = wait;
                result = std::unexpected(NativeAnyError(std::move(asked)));
            }
        }
    }
    // Only the generic failures of these calls are recorded; refusals and a moved script are answers.
    if (const std::shared_ptr<NativeSupportLog> log = client.supportLog.lock();
        !result && result.error().template as<NativeAPIFailure>() && log)
        log->record(result.error(), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    co_return result;
}

NativeCloudSyncAPI::Task<NativeCloudSaveResult>
NativeCloudSyncCalls::saveSealed(QString id, std::optional<qint64> baseRevision, QString mutationId,
                                 NativeSealedDocument sealed, std::optional<QString> folderId, QString token) const
{
    // An id that gives no path becomes an empty string here, which `call` takes as its sign to
    // refuse. The other methods do the same.
    const QString path = NativeCloudDocumentCalls::path(u"documents"_s, id).value_or(QString());
    JSONObject body = saveBody(baseRevision, mutationId, sealed, folderId);
    auto sending = call<NativeCloudSaveResult>(path, "PUT", std::move(token), std::move(body), saveTimeoutMs,
                                               &NativeCloudSyncCalls::saveAnswer);
    co_return co_await sending;
}

NativeCloudSyncAPI::Task<std::optional<NativeCloudRow>> NativeCloudSyncCalls::cloudRow(QString id, QString token) const
{
    const QString path = NativeCloudDocumentCalls::path(u"documents"_s, id).value_or(QString());
    auto sending = call<std::optional<NativeCloudRow>>(path, "GET", std::move(token), std::nullopt, 0,
                                                       &NativeCloudSyncCalls::rowAnswer);
    co_return co_await sending;
}

NativeCloudSyncAPI::Task<std::optional<qint64>> NativeCloudSyncCalls::cloudRevision(QString id, QString token) const
{
    // The suffix is handed over apart from the id, because a slash inside the id would be
    // percent-encoded with it.
    const QString path = NativeCloudDocumentCalls::path(u"documents"_s, id, u"/revision"_s).value_or(QString());
    auto sending = call<std::optional<qint64>>(path, "GET", std::move(token), std::nullopt, 0,
                                               &NativeCloudSyncCalls::revisionAnswer);
    co_return co_await sending;
}

NativeCloudSyncAPI::Task<bool> NativeCloudSyncCalls::archive(QString id, QString token) const
{
    const QString path = NativeCloudDocumentCalls::path(u"documents"_s, id).value_or(QString());
    const JSONObject body{{u"archived"_s, true}};
    // The outcome of archiving depends on the status alone. The lambda drops the body to fit the
    // reader's signature and captures nothing, so it converts to a function pointer.
    auto sending = call<bool>(path, "PATCH", std::move(token), body, 0,
                              [](int status, QByteArrayView) { return archiveAnswer(status); });
    co_return co_await sending;
}
