/*
 * Reads the two JSON answers of device sign-in and checks the first against the service's address.
 * decoded() settles only that the members are there and of the right kind; validate() then tests
 * lengths, ranges and the link. A device code answer needs both steps in that order, since
 * decoding does no range checks.
 */
#include "service/DeviceCodeResponse.h"

#include "platform/JsonFields.h"

std::optional<DeviceCodeResponse> DeviceCodeResponse::decoded(QByteArrayView body)
{
    const auto members = JsonFields::parsedObject(body);
    if (!members)
        return std::nullopt;
    auto deviceCode = JsonFields::string(*members, QStringLiteral("device_code"));
    const auto expiresIn = JsonFields::integer(*members, QStringLiteral("expires_in"));
    const auto interval = JsonFields::integer(*members, QStringLiteral("interval"));
    auto userCode = JsonFields::string(*members, QStringLiteral("user_code"));
    auto link = JsonFields::string(*members, QStringLiteral("verification_uri_complete"));
    if (!deviceCode || !expiresIn || !interval || !userCode || !link)
        return std::nullopt;
    return DeviceCodeResponse{std::move(*deviceCode), *expiresIn, *interval, std::move(*userCode), std::move(*link)};
}

std::expected<void, NativeCloudError> DeviceCodeResponse::validate(const QUrl& root) const
{
    const auto refused = std::unexpected(NativeCloudError::invalidResponse());
    // Lengths are counted in UTF-8 bytes, not characters, so "é" counts as two.
    const qsizetype deviceBytes = deviceCode.toUtf8().size();
    if (deviceBytes < 1 || deviceBytes > 256)
        return refused;
    // The lower bound on the interval matters for polling: zero would leave no pause between
    // polls.
    if (expiresIn < 1 || expiresIn > 3600 || interval < 1 || interval > 60)
        return refused;
    const qsizetype userBytes = userCode.toUtf8().size();
    if (userBytes < 1 || userBytes > 64)
        return refused;
    // Only ASCII letters, digits and hyphens pass: "ABCD-1234" is accepted, a code with a space is
    // not.
    for (const QChar c : userCode) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!allowed)
            return refused;
    }
    // Strict mode refuses a malformed link, where QUrl's default mode would try to mend it.
    const QUrl link(verificationURL, QUrl::StrictMode);
    if (verificationURL.isEmpty() || !link.isValid())
        return refused;
    // Hosts and schemes as texts; two absent ones are equal.
    if (link.host(QUrl::FullyEncoded) != root.host(QUrl::FullyEncoded) || link.scheme() != root.scheme())
        return refused;
    if (!link.userName().isEmpty() || !link.password().isEmpty())
        return refused;
    return {};
}

std::optional<DeviceTokenResponse> DeviceTokenResponse::decoded(QByteArrayView body)
{
    const auto members = JsonFields::parsedObject(body);
    if (!members)
        return std::nullopt;
    auto accessToken = JsonFields::optionalString(*members, QStringLiteral("access_token"));
    auto error = JsonFields::optionalString(*members, QStringLiteral("error"));
    auto errorDescription = JsonFields::optionalString(*members, QStringLiteral("error_description"));
    // Only the outer layer is tested, so an empty object decodes to an answer with all three
    // members absent.
    if (!accessToken || !error || !errorDescription)
        return std::nullopt;
    return DeviceTokenResponse{std::move(*accessToken), std::move(*error), std::move(*errorDescription)};
}
