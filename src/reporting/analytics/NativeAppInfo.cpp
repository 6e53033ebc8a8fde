/*
 * Turns the version, build and environment of an information resource into typed values and
 * formats them for reports. The version text is kept as it stands, while a build that does not
 * parse stays absent and counts as 0 in releaseName().
 */
#include "reporting/analytics/NativeAppInfo.h"

#include <limits>

NativeAppInfo::NativeAppInfo(const QuirewellAppInformation& information)
    : version(information.text(QString::fromLatin1(versionKey)))
    , environment(information.environment().value_or(BuildEnvironment::Development))
{
    if (const std::optional<QString> text = information.text(QString::fromLatin1(buildKey)))
        build = parsedBuild(*text);
}

NativeAppInfo NativeAppInfo::main()
{
    return NativeAppInfo(QuirewellAppInformation::main());
}

std::optional<qint64> NativeAppInfo::parsedBuild(const QString& text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Empty text and a lone sign hold no digits, so they are no build rather than 0.
    if (at == text.size())
        return std::nullopt;
    // Accumulated as a negative number, so that the most negative value fits.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Division truncates toward zero, so the bound is the smallest value that can still take
        // this digit. With -922337203685477580 so far, 8 fits exactly and 9 is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart in 64 bits, and negating it would overflow.
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}

QString NativeAppInfo::releaseName() const
{
    return QStringLiteral("quirewell-mac@") + version.value_or(QStringLiteral("0.0.0")) + u'+'
        + QString::number(build.value_or(0));
}

BuildEnvironment NativeAppInfo::reportedEnvironment() const
{
    return environment == BuildEnvironment::Production ? BuildEnvironment::Production : BuildEnvironment::Development;
}
