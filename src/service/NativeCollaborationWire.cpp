/*
 * Reads single values out of parsed JSON and gives nothing as soon as a value breaks its rule,
 * without converting or repairing it. The readers accept a null pointer, so the result of field()
 * can be passed in unchecked.
 */
#include "service/NativeCollaborationWire.h"

#include "platform/TextNormalization.h"

#include <cmath>

namespace NativeCollaborationWire {

std::optional<qint64> whole(const JSONValue* value, qint64 minimum)
{
    const double* number = value ? value->as<double>() : nullptr;
    // The range is checked before the cast because converting a double outside qint64 is
    // undefined. 3.0 gives 3, 3.5 fails the trunc test, and 2^53 is refused since 2^53 + 1 would
    // round to the same double.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > maxWhole)
        return std::nullopt;
    const auto result = qint64(*number);
    if (result < minimum)
        return std::nullopt;
    return result;
}

std::optional<QString> nonEmptyString(const JSONValue* value)
{
    std::optional<QString> text = string(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<bool> boolean(const JSONValue* value)
{
    const bool* flag = value ? value->as<bool>() : nullptr;
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

namespace {

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// A decomposed id, such as "e" followed by U+0301, is refused rather than composed, so the caller
// never gets an id that differs from the one sent.
std::optional<QString> userId(const JSONValue* value)
{
    std::optional<QString> text = string(value);
    // ASCII is always composed; most ids are, so ICU is asked only about the rest.
    if (!text || (!isAscii(*text) && !TextNormalization::isNormalized(*text, TextNormalization::Form::NFC)))
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmptyUserId(const JSONValue* value)
{
    std::optional<QString> text = userId(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

Nullable nullableString(const JSONObject& object, const QString& key)
{
    const JSONValue* value = field(object, key);
    // A missing key stays invalid, unlike an explicit null, which is a valid answer without text.
    if (!value)
        return {};
    if (value->isNull())
        return {Nullable::State::null, {}};
    if (const QString* text = value->as<QString>())
        return {Nullable::State::text, *text};
    return {};
}

} // namespace NativeCollaborationWire
