#pragma once

#include "formats/NativeScreenplayFileImport.h"

namespace NativeScreenplayFileImport {

// Body paragraphs that count as one page of progress while a Word document is read: a Word file has no
// pages of its own until it is laid out, and a script page holds about this many.
inline constexpr int paragraphsPerProgressPage = 25;

// The pages of a Word document's bytes: one item per paragraph with text, on synthetic pages. Progress
// counts the paragraphs read against those the document holds, never reaching its total.
std::expected<QList<NativeLayoutImport::Page>, ImportError> layoutFromDocx(const QByteArray& bytes,
                                                                           const Progress& progress = {});

} // namespace NativeScreenplayFileImport
