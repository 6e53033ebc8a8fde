#pragma once

#include "model/ScriptAssistSettings.h"

#include <QString>

// How Script Assist and the writing insights read script text: blanks are space separators and tab,
// white space adds the line breaks; upper-casing is the locale-independent Unicode mapping.
namespace ScriptAssistText {

bool isBlank(char16_t c);
bool isWhitespace(char16_t c);
QString trimmedBlanks(const QString& text);
QString trimmedWhitespace(const QString& text);
QString upper(const QString& text);

// Whether a candidate is offered for the text: it starts with it (`prefix`; the empty text starts every
// candidate) or holds it somewhere (`contains`; the empty text is held by none). Exact code units.
bool matches(const QString& candidate, const QString& text, ScriptAssistMatchingMode mode);
// The candidate without as many user-perceived characters as the text has, when it starts with the
// text; otherwise empty.
QString continuation(const QString& candidate, const QString& text);

// Ascending Unicode code-point order (UTF-16 unit order puts supplementary characters too early).
bool codePointLess(const QString& a, const QString& b);

} // namespace ScriptAssistText
