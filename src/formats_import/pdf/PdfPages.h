#pragma once

#include "formats/NativeScreenplayFileImport.h"

#include <QSize>
#include <QSizeF>

#include <optional>

namespace Poppler {
class Document;
}

// A PDF as layout pages: from its text layer (one item per word, placed by the word's box), or, when
// that layer is empty or misplaced, from text recognition on the rendered page images (one item per
// recognised line).
namespace PdfPages {

// Pixels rendered for recognition: 4 per point, scaled down to at most `maxPixels` in all and
// `maxSide` per side.
inline constexpr double renderScale = 4.0;
inline constexpr qint64 maxPixels = 50'000'000;
inline constexpr int maxSide = 16384;

std::expected<NativeScreenplayFileImport::PagesRead, NativeScreenplayFileImport::ImportError>
readPdf(const QString& path, const NativeScreenplayFileImport::Progress& progress);

QList<NativeLayoutImport::Page> layout(const Poppler::Document& document);
std::expected<QList<NativeLayoutImport::Page>, NativeScreenplayFileImport::ImportError>
recognizedLayout(const Poppler::Document& document, const NativeScreenplayFileImport::Progress& progress);

// The image size for a page of that size in points; nothing for a size that is not finite or gives no
// pixel.
std::optional<QSize> renderSize(const QSizeF& points);
// Whether every item lies on its page, give or take a point.
bool itemsInsidePages(const QList<NativeLayoutImport::Page>& pages);

} // namespace PdfPages
