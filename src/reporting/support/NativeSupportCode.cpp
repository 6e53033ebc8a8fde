/*
 * Finds a support code in a server's answer and checks its form. from tries the X-Request-Id
 * header first and then the supportCode field of a JSON body, passing both through validated, so
 * what it returns is well formed or nothing.
 */
#include "reporting/support/NativeSupportCode.h"

#include "platform/JsonReader.h"

#include <QLatin1StringView>

namespace NativeSupportCode {

namespace {

constexpr QLatin1StringView alphabet("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
constexpr qsizetype codeLength = 11;
constexpr qsizetype hyphenAt = 5;

} // namespace

// Five characters, a hyphen and five more, as in "7K3QF-9XM2P". Lowercase letters and I, L, O and
// U are not in the alphabet, so they fail; nothing is corrected.
std::optional<QString> validated(const std::optional<QString>& code)
{
    // Every allowed character is ASCII and stands alone as a user-perceived character, so counting
    // UTF-16 units gives the same answer as counting graphemes: anything else fails the alphabet.
    if (!code || code->size() != codeLength)
        return std::nullopt;
    for (qsizetype i = 0; i < codeLength; ++i) {
        const QChar c = code->at(i);
        const bool ok = i == hyphenAt ? c == u'-' : (c.unicode() < 128 && alphabet.contains(c));
        if (!ok)
            return std::nullopt;
    }
    return code;
}

std::optional<QString> from(const std::optional<HeaderList>& headers, const std::optional<QByteArray>& body)
{
    if (headers) {
        for (const auto& [name, value] : *headers) {
            if (name.compare("X-Request-Id", Qt::CaseInsensitive) != 0)
                continue;
            if (auto code = validated(QString::fromUtf8(value)))
                return code;
            // The first header of this name decides. If its value is no code, later ones are not
            // tried and the body is read instead.
            break;
        }
    }
    if (!body)
        return std::nullopt;
    const auto document = JsonReader::read(*body);
    const JSONObject* object = document ? document->as<JSONObject>() : nullptr;
    if (!object)
        return std::nullopt;
    const auto code = object->constFind(QStringLiteral("supportCode"));
    if (code == object->cend() || !code->is<QString>())
        return std::nullopt;
    return validated(*code->as<QString>());
}

} // namespace NativeSupportCode
