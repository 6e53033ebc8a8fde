/*
 * Carries out the shared-script operations by pairing each with a newly requested token. Every
 * method wraps its API call in a lambda and gives it to one coroutine helper, which awaits the
 * provider, stops on its error, and otherwise awaits the call and returns its result as it came.
 * The methods differ only in their result type and in what the lambda captures.
 */
#include "service/NativeSharedHTTPTransport.h"

namespace {

// Asks for the token, then runs the call with it; both hold copies, so the transport may go meanwhile.
template<typename T, typename Call>
QCoro::Task<NativeCollaborationResult<T>> withToken(NativeSharedHTTPTransport::TokenProvider provider,
                                                    std::shared_ptr<const NativeCollaborationAPI> api, Call call)
{
    // QCoro tasks start at once, so the provider is called before the transport's method returns
    // to its caller.
    auto asking = provider();
    auto token = co_await asking;
    // Only the error is carried over, since the token's result type and the operation's differ in
    // their value; the call is never made.
    if (!token)
        co_return std::unexpected(std::move(token.error()));
    // The call gets a plain reference to the API. It stays valid because the shared pointer and
    // the lambda live in this coroutine's frame until the awaited task is done.
    auto calling = call(*api, std::move(*token));
    co_return co_await calling;
}

} // namespace

NativeSharedHTTPTransport::NativeSharedHTTPTransport(std::shared_ptr<const NativeCollaborationAPI> api,
                                                     TokenProvider token)
    : m_api(std::move(api))
    , m_token(std::move(token))
{}

auto NativeSharedHTTPTransport::snapshot(QString documentId) const -> Task<std::optional<NativeSharedSnapshotRow>>
{
    // The result type is spelled out because it appears in no parameter of the helper and can't be
    // deduced. The inner optional is part of a successful answer, separate from the error of the
    // outer result.
    return withToken<std::optional<NativeSharedSnapshotRow>>(
        m_token, m_api, [documentId](const NativeCollaborationAPI& api, QString token) {
            return api.snapshot(documentId, std::move(token));
        });
}

auto NativeSharedHTTPTransport::changes(QString documentId, qint64 after) const -> Task<NativeSharedChangesPage>
{
    return withToken<NativeSharedChangesPage>(m_token, m_api,
                                              [documentId, after](const NativeCollaborationAPI& api, QString token) {
                                                  return api.changes(documentId, after, std::move(token));
                                              });
}

auto NativeSharedHTTPTransport::postChange(QString documentId, NativeSharedChangeUpload upload) const
    -> Task<NativePostedChange>
{
    // The lambda captures by value: it runs after the token arrives, when this method's own
    // parameters may be gone.
    return withToken<NativePostedChange>(m_token, m_api,
                                         [documentId, upload](const NativeCollaborationAPI& api, QString token) {
                                             return api.postChange(documentId, upload, std::move(token));
                                         });
}

auto NativeSharedHTTPTransport::putSnapshot(QString documentId, NativeSharedSnapshotUpload upload) const -> Task<void>
{
    return withToken<void>(m_token, m_api, [documentId, upload](const NativeCollaborationAPI& api, QString token) {
        return api.putSnapshot(documentId, upload, std::move(token));
    });
}

auto NativeSharedHTTPTransport::rotate(QString documentId, NativeRotationUpload upload) const -> Task<void>
{
    return withToken<void>(m_token, m_api, [documentId, upload](const NativeCollaborationAPI& api, QString token) {
        return api.rotate(documentId, upload, std::move(token));
    });
}
