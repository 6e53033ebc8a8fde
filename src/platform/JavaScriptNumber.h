#pragma once

class QString;

// The text JavaScript gives a number (`String(x)`): the shortest digits that read back as the same
// double, laid out as plain decimal between 1e-7 and 1e21 and in exponent form ("1e+21", "5e-324")
// outside that range; "NaN", "Infinity", "-Infinity", and "0" for negative zero.
QString javaScriptNumberText(double value);
