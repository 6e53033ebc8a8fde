// The readers of the sign-in answers and of failed answers' bodies: whatever they accept must keep
// their rules, and a code answer that passes its check must be one the sign-in loop can use.
#include "service/DeviceCodeResponse.h"
#include "service/NativeCloudResponse.h"
#include "platform/JsonWriter.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborts by itself rather than through assert, so the checks still count in a build with NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An absent value becomes an explicit null member, so the round trips below hold only if the
// readers take null as absent.
JSONValue text(const std::optional<QString>& value)
{
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto code = DeviceCodeResponse::decoded(bytes)) {
        for (const char* root : {"https://api.example.test", "http://127.0.0.1:8080"}) {
            // A refused answer is no failure; the limits below bind only what validate accepts for
            // this root.
            if (!code->validate(QUrl(QString::fromLatin1(root))))
                continue;
            const QUrl link(code->verificationURL, QUrl::StrictMode);
            // Neither root has an empty host, so this also rules out a relative link.
            check(link.isValid() && link.host() == QUrl(QString::fromLatin1(root)).host());
            check(link.userName().isEmpty() && link.password().isEmpty());
            check(code->expiresIn >= 1 && code->expiresIn <= 3600 && code->interval >= 1 && code->interval <= 60);
            // Counted in UTF-8 bytes, not QChars: 128 two-byte letters just fit, 129 make 258 and
            // fail.
            const qsizetype deviceBytes = code->deviceCode.toUtf8().size();
            check(deviceBytes >= 1 && deviceBytes <= 256);
            check(!code->userCode.isEmpty() && code->userCode.size() <= 64);
            // isLetterOrNumber takes letters of every script; the bound of 128 narrows it to
            // ASCII.
            for (const QChar c : code->userCode)
                check(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-'));
        }
    }

    if (const auto token = DeviceTokenResponse::decoded(bytes)) {
        // What was read reads back the same once written out again.
        const JSONObject members{{QStringLiteral("access_token"), text(token->accessToken)},
                                 {QStringLiteral("error"), text(token->error)},
                                 {QStringLiteral("error_description"), text(token->errorDescription)}};
        const auto written = JsonWriter::write(members, JsonFormat::canonical());
        // The optionals are compared whole, so a second read that fails aborts too.
        if (written)
            check(DeviceTokenResponse::decoded(*written) == token);
    }

    if (const auto error = ErrorResponse::decoded(bytes)) {
        const JSONObject members{{QStringLiteral("code"), text(error->code)},
                                 {QStringLiteral("error"), text(error->error)}};
        const auto written = JsonWriter::write(members, JsonFormat::canonical());
        if (written)
            check(ErrorResponse::decoded(*written) == error);
    }
    return 0;
}
