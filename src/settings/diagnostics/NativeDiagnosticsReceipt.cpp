/*
 * Decodes the service's answer strictly: a missing or mistyped "reportId" rejects the whole body,
 * while "expiresAt" may be left out.
 */
#include "settings/diagnostics/NativeDiagnosticsReceipt.h"

#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;

std::optional<NativeDiagnosticsReceipt> NativeDiagnosticsReceipt::decoded(QByteArrayView body)
{
    const auto value = JsonReader::read(body, 8);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    const JSONObject& object = *value->as<JSONObject>();
    const auto id = object.constFind(u"reportId"_s);
    const QString* reportId = id == object.cend() ? nullptr : id->as<QString>();
    if (!reportId)
        return std::nullopt;
    NativeDiagnosticsReceipt receipt{*reportId, std::nullopt};
    const auto expires = object.constFind(u"expiresAt"_s);
    // A null counts as absent, but another type rejects the receipt:
    // {"reportId":"A1","expiresAt":null} decodes without an expiry,
    // {"reportId":"A1","expiresAt":5} gives nothing.
    if (expires != object.cend() && !expires->isNull()) {
        const QString* text = expires->as<QString>();
        if (!text)
            return std::nullopt;
        receipt.expiresAt = *text;
    }
    return receipt;
}
