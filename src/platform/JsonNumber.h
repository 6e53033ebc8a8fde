#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

// The text form of JSON numbers. Every number is written as the shortest text that reads back as the
// same double: plain digits for magnitudes from 1e-6 up to (not including) 1e21, so whole numbers carry
// no fraction ("2", "100000"), and d.ddde±n beyond that ("1e+21", "1e-7"). Minus zero is written "0",
// since it equals zero, so equal values always give equal bytes.
namespace JsonNumber {

// The value must be finite; the writer refuses the others before they get here.
void append(QByteArray& out, double value);
QByteArray text(double value);

void appendInteger(QByteArray& out, qint64 value);
void appendInteger(QByteArray& out, quint64 value);

// The nearest double to a number text that already matches the JSON grammar. Nothing when the value
// overflows to infinity; a value too small for a double becomes zero of its sign.
std::optional<double> fromText(std::string_view text);

} // namespace JsonNumber
