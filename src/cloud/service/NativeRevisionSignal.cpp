/*
 * Reads a revision signal out of a text frame, checking type and range of both values before
 * building it.
 */
#include "cloud/service/NativeRevisionSignal.h"

#include "platform/JsonReader.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxIdBytes = 128;
// 2^63: the first whole double beyond the 64-bit range.
constexpr double beyondRevisions = 9'223'372'036'854'775'808.0;

} // namespace

std::optional<NativeRevisionSignal> NativeRevisionSignal::parse(const QString& text)
{
    if (text == u"pong"_s)
        return std::nullopt;
    const auto value = JsonReader::read(text.toUtf8());
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    if (!object)
        return std::nullopt;

    const auto id = object->constFind(u"id"_s);
    const QString* idText = id != object->cend() ? id->as<QString>() : nullptr;
    // The limit counts UTF-8 bytes, not characters: 64 two-byte letters pass, 65 do not.
    if (!idText || idText->isEmpty() || idText->toUtf8().size() > maxIdBytes)
        return std::nullopt;

    const auto revision = object->constFind(u"revision"_s);
    const double* number = revision != object->cend() ? revision->as<double>() : nullptr;
    // These checks must precede the cast, which is undefined for a double outside the qint64
    // range. 7.0 passes; 2.5 rounds to 3 and is refused.
    if (!number || !std::isfinite(*number) || std::round(*number) != *number || *number < 1
        || *number >= beyondRevisions)
        return std::nullopt;
    return NativeRevisionSignal{*idText, qint64(*number)};
}
