/*
 * Fetches and changes one boolean on the service. Both calls build their request with
 * authorized(), so they share the address and the bearer token, and have the answer decoded as a
 * Setting. A failed call's error passes to the caller as it came.
 */
#include "listen_optin/NativeListenAndAnalysisAPI.h"

#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;

namespace NativeListenAndAnalysisAPI {

// Strict on purpose of the key's type: a body that is not JSON, not an object, or has no boolean
// under the key gives none. {"enabled":"true"} is therefore refused, not read as on.
std::optional<Setting> Setting::decoded(QByteArrayView body)
{
    auto document = JsonReader::read(body);
    if (!document)
        return std::nullopt;
    const JSONObject* object = document->as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto found = object->constFind(u"enabled"_s);
    // The end check has to come first, since an end iterator must not be dereferenced.
    if (found == object->cend() || !found->is<bool>())
        return std::nullopt;
    return Setting{*found->as<bool>()};
}

QByteArray Setting::body() const
{
    return enabled ? QByteArrayLiteral("{\"enabled\":true}") : QByteArrayLiteral("{\"enabled\":false}");
}

namespace {

NativeURLRequest authorized(const NativeCloudAPIClient& client, const QByteArray& method, const QString& token)
{
    NativeURLRequest request = client.request(QString::fromLatin1(path), method);
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    return request;
}

} // namespace

// The client and the token are taken by value: the coroutine's frame then owns them across the
// wait, whatever the caller does with its own.
QCoro::Task<NativeCloudResult<bool>> listenAndAnalysisEnabled(NativeCloudAPIClient client, QString token)
{
    NativeURLRequest request = authorized(client, "GET", token);
    auto sending = client.decodedResponse<Setting>(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return answer->enabled;
}

QCoro::Task<NativeCloudResult<bool>> setListenAndAnalysisEnabled(NativeCloudAPIClient client, bool enabled,
                                                                 QString token)
{
    NativeURLRequest request = authorized(client, "PUT", token);
    // The body has to be in place before the request is moved into the call below.
    request.body = Setting{enabled}.body();
    auto sending = client.decodedResponse<Setting>(std::move(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return answer->enabled;
}

} // namespace NativeListenAndAnalysisAPI
