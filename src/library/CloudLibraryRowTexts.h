#pragma once

#include "cloud/library/CloudLibraryRow.h"

#include <QString>

// What a cloud script's row shows of what this computer can read of it: the symbol at its start, its first
// line (the title, or why there is none) and its second line with that line's symbol.
namespace CloudLibraryRowTexts {

QString symbol(CloudLibraryRow::Content::Kind kind);
QString firstLine(const CloudLibraryRow::Content& content);
// The size "12 pages, 3400 words" for a readable script; for the others, what to do.
QString secondLine(const CloudLibraryRow::Content& content);
QString secondLineSymbol(CloudLibraryRow::Content::Kind kind);

} // namespace CloudLibraryRowTexts
