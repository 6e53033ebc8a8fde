/*
 * Passes device sign-in and sign-out on to the service client and returns its results unchanged.
 * The account lookup does more: it builds its own request, adds the session token as a bearer
 * header and has the body decoded by a local type that accepts it whole or not at all.
 */
#include "service/NativeCloudAccessAPI.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The answer of "/api/account/me": {"userId", "email", "name"}, all text, the user id not empty.
struct AccountIdentityResponse {
    NativeSignedInAccount account;

    static std::optional<AccountIdentityResponse> decoded(QByteArrayView body)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        const QJsonValue userId = object.value(u"userId");
        const QJsonValue email = object.value(u"email");
        const QJsonValue name = object.value(u"name");
        // A missing key reads as an undefined value, for which isString() is false, so missing,
        // null and numeric members are all refused. Email and name may be empty text: {"userId":
        // "u1", "email": "", "name": ""} passes, while an empty "userId" does not.
        if (!userId.isString() || userId.toString().isEmpty() || !email.isString() || !name.isString())
            return std::nullopt;
        return AccountIdentityResponse{{userId.toString(), email.toString(), name.toString()}};
    }
};

} // namespace

QCoro::Task<NativeAccessAPI::Result<DeviceCodeResponse>> NativeCloudAccessAPI::startDeviceAuthorization()
{
    auto call = m_client.startDeviceAuthorization();
    co_return co_await call;
}

QCoro::Task<NativeAccessAPI::Result<DeviceTokenResponse>>
NativeCloudAccessAPI::pollDeviceAuthorization(QString deviceCode)
{
    auto call = m_client.pollDeviceAuthorization(std::move(deviceCode));
    co_return co_await call;
}

QCoro::Task<NativeAccessAPI::Result<NativeSignedInAccount>> NativeCloudAccessAPI::accountIdentity(QString token)
{
    NativeURLRequest request = m_client.request(QStringLiteral("/api/account/me"), "GET");
    request.setValue("Authorization", "Bearer " + token.toUtf8());
    auto call = m_client.decodedResponse<AccountIdentityResponse>(std::move(request));
    auto answer = co_await call;
    // The two result types differ in their value, so the error is moved into a new one instead of
    // returning the answer itself.
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return answer->account;
}

QCoro::Task<NativeAccessAPI::Result<void>> NativeCloudAccessAPI::signOut(QString token)
{
    auto call = m_client.signOut(std::move(token));
    co_return co_await call;
}
