#pragma once

#include <QString>

// Right-to-left text (Hebrew, Arabic) through ICU's bidirectional algorithm.
namespace BidiText {

// Whether the text holds a character of a right-to-left script.
bool hasRightToLeft(QStringView text);
// A line read off a page in visual order (left to right as drawn) put back into the logical order it was
// written in, the order the bidirectional algorithm would draw as that line. Unchanged without
// right-to-left characters, or where ICU fails.
QString logicalFromVisual(const QString& visual);

} // namespace BidiText
