/*
 * Converts between doubles or 64-bit integers and JSON number text. Writing a double takes the
 * digits and exponent from std::to_chars and lays them out again by magnitude; integers go
 * straight to decimal. Reading relies on std::from_chars, and only when that reports a result out
 * of range does a scan of the text decide between refusal and zero. Nothing is kept between calls.
 */
#include "platform/JsonNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Power of ten of the first significant digit of a grammar-checked number text (0 for "1", -1 for
// "0.5"), or nothing when every digit is zero. Saturates far beyond the range of doubles.
std::optional<long long> leadingPower(std::string_view text)
{
    size_t i = text.starts_with('-') ? 1 : 0;
    const size_t intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const size_t intEnd = i;
    size_t fracStart = intEnd, fracEnd = intEnd;
    if (i < text.size() && text[i] == '.') {
        fracStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        // The grammar guarantees at least one digit after the e, so this index and the one past a
        // sign stay inside the text.
        if (text[i] == '+' || text[i] == '-')
            negative = text[i++] == '-';
        // The cap keeps a very long exponent from overflowing the integer.
        for (; i < text.size(); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    for (size_t k = intStart; k < intEnd; ++k) {
        if (text[k] != '0')
            return static_cast<long long>(intEnd - k - 1) + exponent;
    }
    // For "0.05" the 5 is at offset 1, which gives -2; an exponent then shifts that, so "0.05e3"
    // gives 1.
    for (size_t k = fracStart; k < fracEnd; ++k) {
        if (text[k] != '0')
            return -static_cast<long long>(k - fracStart + 1) + exponent;
    }
    return std::nullopt;
}

} // namespace

namespace JsonNumber {

void append(QByteArray& out, double value)
{
    if (value == 0) {
        out.append('0');
        return;
    }
    // Shortest round-trip digits in scientific form, then laid out by the magnitude rules above.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, result.ptr - buffer);

    size_t i = 0;
    if (sci[0] == '-') {
        out.append('-');
        i = 1;
    }
    // A double needs at most 17 significant digits to round-trip.
    char digits[20];
    int count = 0;
    for (; i < sci.size() && sci[i] != 'e'; ++i) {
        if (sci[i] != '.')
            digits[count++] = sci[i];
    }
    int exponent = 0;
    // std::from_chars accepts a minus sign but no plus, so the plus is stepped over.
    std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    const int n = exponent + 1; // the value is 0.digits × 10^n

    // 100000 has the single digit 1 and n = 6, so five zeros follow.
    if (count <= n && n <= 21) {
        out.append(digits, count);
        out.append(n - count, '0');
    } else if (0 < n && n <= 21) {
        // 12.5 has digits 125 and n = 2, so the point falls after 12.
        out.append(digits, n);
        out.append('.');
        out.append(digits + n, count - n);
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits 15 and n = -3, so three zeros follow the point.
        out.append("0.");
        out.append(-n, '0');
        out.append(digits, count);
    } else {
        out.append(digits[0]);
        if (count > 1) {
            out.append('.');
            out.append(digits + 1, count - 1);
        }
        out.append(n - 1 < 0 ? "e-" : "e+");
        char exponentText[8];
        // Writing the exponent anew drops the padding of std::to_chars, which gives "1e-07" where
        // "1e-7" is wanted.
        const auto end = std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(n - 1)).ptr;
        out.append(exponentText, end - exponentText);
    }
}

QByteArray text(double value)
{
    QByteArray out;
    append(out, value);
    return out;
}

void appendInteger(QByteArray& out, quint64 value)
{
    // Room for the 20 digits of the largest quint64.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

void appendInteger(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

std::optional<double> fromText(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc())
        return value;
    // Out of range: either past the largest double (refused) or below the smallest (zero).
    const auto power = leadingPower(text);
    // The error code is the same for both ends, but the power's sign tells them apart: "1e400"
    // gives 400 and is refused, "-1e-400" gives -400 and becomes -0.0.
    if (power && *power >= 0)
        return std::nullopt;
    return text.starts_with('-') ? -0.0 : 0.0;
}

} // namespace JsonNumber
