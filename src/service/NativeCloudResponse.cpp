/*
 * Gives requests and answers the same case-blind header lookup, and decodes the body of a failed
 * answer.
 */
#include "service/NativeCloudResponse.h"

#include "platform/JsonFields.h"

namespace {

// The first match wins, so a header received twice gives its earlier value.
std::optional<QByteArray> find(const NativeSupportCode::HeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> NativeURLRequest::value(QByteArrayView name) const
{
    return find(headers, name);
}

void NativeURLRequest::setValue(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes: the header keeps its place and the spelling it was first set
            // with.
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

std::optional<QByteArray> NativeHTTPResponse::value(QByteArrayView name) const
{
    return find(headers, name);
}

std::optional<ErrorResponse> ErrorResponse::decoded(QByteArrayView body)
{
    const auto members = JsonFields::parsedObject(body);
    if (!members)
        return std::nullopt;
    // The results are optionals inside optionals: an empty outer one refuses the body, an empty
    // inner one leaves that member unset.
    auto code = JsonFields::optionalString(*members, QStringLiteral("code"));
    auto error = JsonFields::optionalString(*members, QStringLiteral("error"));
    if (!code || !error)
        return std::nullopt;
    return ErrorResponse{std::move(*code), std::move(*error)};
}
