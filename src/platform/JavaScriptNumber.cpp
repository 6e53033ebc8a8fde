#include "platform/JavaScriptNumber.h"

#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

QString javaScriptNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (value == 0)
        return QStringLiteral("0");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // Scientific form of the shortest round-trip digits: "d.ddde-XX". `to_chars` breaks ties between
    // equally short candidates by closeness to the value, as the language's rule does.
    std::array<char, 64> buffer{};
    // 64 characters always hold a double, so the conversion cannot fail.
    const auto converted =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value), std::chars_format::scientific);
    const std::string_view text(buffer.data(), converted.ptr);
    const std::size_t ePosition = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePosition))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(text.data() + ePosition + 1);

    // The value is 0.digits × 10^n, with k digits.
    const int k = int(digits.size());
    const int n = exponent + 1;
    std::string result = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        result += digits;
        result.append(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        result += digits.substr(0, std::size_t(n));
        result += '.';
        result += digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        result += "0.";
        result.append(std::size_t(-n), '0');
        result += digits;
    } else {
        result += digits[0];
        if (k > 1) {
            result += '.';
            result += digits.substr(1);
        }
        result += n - 1 < 0 ? "e-" : "e+";
        result += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(result.data(), qsizetype(result.size()));
}
