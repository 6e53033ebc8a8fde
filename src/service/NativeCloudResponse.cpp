#include "service/NativeCloudResponse.h"

namespace {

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
