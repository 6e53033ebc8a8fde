/*
 * Translates error reasons to text and back by scanning one table in either direction, so a reason
 * added to the enum needs a row here to have a name.
 */
#include "crypto/E2EEError.h"

#include <array>
#include <utility>

namespace {

using Reason = E2EEError::Reason;

constexpr std::array<std::pair<Reason, char16_t const*>, 10> names{{
    {Reason::malformed, u"malformed"},
    {Reason::version, u"version"},
    {Reason::suite, u"suite"},
    {Reason::kind, u"kind"},
    {Reason::flags, u"flags"},
    {Reason::key, u"key"},
    {Reason::context, u"context"},
    {Reason::authentication, u"authentication"},
    {Reason::compression, u"compression"},
    {Reason::check, u"check"},
}};

} // namespace

QString E2EEError::rawValue(Reason reason)
{
    for (const auto& [value, name] : names) {
        if (value == reason)
            return QString::fromUtf16(name);
    }
    // A reason without a row gives a null string, not a failure.
    return {};
}

std::optional<E2EEError::Reason> E2EEError::reasonFromRawValue(QStringView rawValue)
{
    // The comparison is exact and case-sensitive: "key" is found, "Key" is not.
    for (const auto& [value, name] : names) {
        if (rawValue == QStringView(name))
            return value;
    }
    return std::nullopt;
}
