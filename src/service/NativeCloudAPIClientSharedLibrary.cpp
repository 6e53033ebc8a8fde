// The notice, shared-library, access-request and trash calls of the service client.
#include "service/NativeCloudAPIClient.h"

#include "service/NativeCollaborationCall.h"
#include "service/NativeCollaborationPath.h"

using namespace Qt::StringLiterals;
namespace call = NativeCollaborationCall;
namespace answers = NativeCollaborationAnswers;
namespace path = NativeCollaborationPath;

// The token is taken by value, as are the parameters of the other calls here: a coroutine keeps
// its own copy in its frame, while a reference could dangle once the caller goes on after the
// first suspension.
auto NativeCloudAPIClient::notices(QString token) const -> Task<QList<NativeSharedNotice>>
{
    auto made = call::request(*this, u"/api/collaboration/notices"_s, "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::notices);
    co_return co_await task;
}

// Gives the number the service answers under "marked", not the count of ids sent, so the two may
// differ.
auto NativeCloudAPIClient::markNoticesRead(QStringList ids, QString token) const -> Task<qint64>
{
    // An empty id list is not cut short: it still builds a POST whose body is {"ids": []}.
    JSONArray list;
    list.reserve(ids.size());
    for (const QString& id : ids)
        list.append(id);
    auto made = call::request(*this, u"/api/collaboration/notices"_s, "POST", token, call::standardTimeoutMs,
                              JSONObject{{u"ids"_s, list}});
    auto task = call::readAnswer(*this, std::move(made), answers::marked);
    co_return co_await task;
}

auto NativeCloudAPIClient::sharedLibraryWithRemovals(QString token) const -> Task<NativeSharedLibraryListing>
{
    auto made = call::request(*this, u"/api/shared-documents"_s, "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::sharedLibrary);
    co_return co_await task;
}

// The listing is all or nothing: one request entry that can't be read fails the whole call, unlike
// the notices above, where such an entry is dropped.
auto NativeCloudAPIClient::accessRequests(QString documentId, QString token) const -> Task<QList<NativeAccessRequest>>
{
    auto made = call::request(*this, path::document(documentId, u"/access-requests"_s), "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::accessRequests);
    co_return co_await task;
}

auto NativeCloudAPIClient::resolveAccessRequest(QString documentId, QString requestId, bool approve,
                                                QString token) const -> Task<void>
{
    // The request id is encoded before it joins the path. When that gives nothing, *request is not
    // evaluated and the empty target goes to call::request as it is; with "r1" the suffix becomes
    // "/access-requests/r1".
    const std::optional<QString> request = path::segment(requestId);
    const std::optional<QString> target =
        request ? path::document(documentId, u"/access-requests/"_s + *request) : std::nullopt;
    auto made =
        call::request(*this, target, "POST", token, call::standardTimeoutMs, JSONObject{{u"approve"_s, approve}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

auto NativeCloudAPIClient::setTrashed(QString documentId, bool trashed, QString token) const -> Task<void>
{
    // Both directions use the document's own path and differ in the verb: true sends DELETE
    // without a body, false sends PATCH with {"restore": true}. Either answer must then pass
    // call::confirm.
    auto made = trashed ? call::request(*this, path::document(documentId), "DELETE", token)
                        : call::request(*this, path::document(documentId), "PATCH", token, call::standardTimeoutMs,
                                        JSONObject{{u"restore"_s, true}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}
