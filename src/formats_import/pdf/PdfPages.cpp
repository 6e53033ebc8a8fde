#include "formats_import/pdf/PdfPages.h"

#include "formats/FormatsLogging.h"
#include "platform/BidiText.h"
#include "platform/TextBoundaries.h"

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;
using NativeLayoutImport::Item;
using NativeLayoutImport::Page;
using NativeScreenplayFileImport::ImportError;

namespace PdfPages {

namespace {

bool hasItems(const QList<Page>& pages)
{
    return std::any_of(pages.cbegin(), pages.cend(), [](const Page& page) { return !page.items.isEmpty(); });
}

// The words of a text box: runs of characters that are not white space.
QStringList words(const QString& text)
{
    QStringList found;
    QString word;
    for (const QChar c : text) {
        if (TextBoundaries::isWhitespaceOrNewline(c.unicode())) {
            if (!word.isEmpty())
                found.append(std::exchange(word, {}));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        found.append(word);
    return found;
}

// Whether a word's box shows where it is drawn: it has a height. A glyph the file gives no width (a colour
// emoji's, from a writer that cannot embed its picture) still stands on its line, with no width.
bool isDrawn(const QRectF& bounds)
{
    return bounds.height() > 0 && bounds.width() >= 0;
}

// The words of one line as Poppler linked them, as items. Each word sits on the line's row: the bottom of
// its first box. A line that holds right-to-left text was drawn in visual order, letter by letter; it
// becomes one item of its text in the order it was written.
void appendLine(Page& page, std::span<const std::unique_ptr<Poppler::TextBox>> line, const QSizeF& size)
{
    std::optional<double> row;
    bool rightToLeft = false;
    for (const auto& box : line) {
        const QRectF bounds = box->boundingBox();
        if (!isDrawn(bounds))
            continue;
        // Poppler measures from the top-left corner; layout pages from the bottom-left.
        if (!row)
            row = size.height() - bounds.bottom();
        rightToLeft = rightToLeft || BidiText::hasRightToLeft(box->text());
    }
    if (!row)
        return;
    if (!rightToLeft) {
        for (const auto& box : line) {
            const QRectF bounds = box->boundingBox();
            if (!isDrawn(bounds))
                continue;
            for (const QString& word : words(box->text()))
                page.items.append(Item{word, bounds.left(), *row, bounds.width(), std::nullopt, std::nullopt});
        }
        return;
    }
    std::vector<const Poppler::TextBox*> drawn;
    for (const auto& box : line)
        if (isDrawn(box->boundingBox()))
            drawn.push_back(box.get());
    std::stable_sort(drawn.begin(), drawn.end(), [](const Poppler::TextBox* a, const Poppler::TextBox* b) {
        return a->boundingBox().left() < b->boundingBox().left();
    });
    QString visual;
    double left = drawn.front()->boundingBox().left();
    double right = left;
    for (const Poppler::TextBox* box : drawn) {
        const QRectF bounds = box->boundingBox();
        // A space wherever the drawing leaves one: Poppler's own mark, or a gap of a third of a letter.
        if (!visual.isEmpty() && !visual.endsWith(u' ') && bounds.left() - right > bounds.height() / 6)
            visual.append(u' ');
        visual.append(box->text());
        if (box->hasSpaceAfter())
            visual.append(u' ');
        right = std::max(right, bounds.right());
        left = std::min(left, bounds.left());
    }
    const QString text = BidiText::logicalFromVisual(visual.trimmed());
    page.items.append(Item{text, left, *row, right - left, std::nullopt, std::nullopt});
}

// Poppler reports damaged files on standard error unless told otherwise.
void routePopplerMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction(
            [](const QString& message, const QVariant&) { qCDebug(lcFormats) << "poppler:" << message; }, QVariant());
    });
}

} // namespace

// Tesseract's OpenMP runtime; its header is not on every compiler's path.
extern "C" void omp_set_dynamic(int dynamic);

namespace {

std::unique_ptr<tesseract::TessBaseAPI> recogniser()
{
    // Recognition asks for a fixed team of threads; on a busy machine a team larger than the free cores
    // spins for minutes per page. Let the runtime size the teams of this thread by the load instead.
    omp_set_dynamic(1);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetVariable("user_defined_dpi", "288");
    api->SetVariable("debug_file", "/dev/null");
    return api;
}

} // namespace

std::optional<QSize> renderSize(const QSizeF& points)
{
    const double width = points.width();
    const double height = points.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    double scale = renderScale;
    scale = std::min(scale, double(maxSide) / width);
    scale = std::min(scale, double(maxSide) / height);
    scale = std::min(scale, std::sqrt(double(maxPixels) / (width * height)));
    const double pixelWidth = std::floor(width * scale);
    const double pixelHeight = std::floor(height * scale);
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= maxSide && pixelHeight <= maxSide
          && pixelWidth * pixelHeight <= double(maxPixels)))
        return std::nullopt;
    return QSize(int(pixelWidth), int(pixelHeight));
}

bool itemsInsidePages(const QList<Page>& pages)
{
    for (const Page& page : pages) {
        for (const Item& item : page.items) {
            // Written so that a coordinate that is not a number counts as outside.
            if (!(item.x >= -1 && item.x + item.width <= page.width + 1 && item.y >= -1 && item.y <= page.height + 1))
                return false;
        }
    }
    return true;
}

QList<Page> layout(const Poppler::Document& document)
{
    QList<Page> pages;
    for (int index = 0; index < document.numPages(); ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        Page made{size.width(), size.height(), {}};
        const auto boxes = page->textList();
        // Poppler links the words of one line; they are kept on one row here even where a fallback font
        // (Hebrew beside Courier) gave them boxes of other heights.
        for (qsizetype first = 0; first < qsizetype(boxes.size());) {
            qsizetype end = first + 1;
            while (end < qsizetype(boxes.size()) && boxes[end - 1]->nextWord() == boxes[end].get())
                ++end;
            const auto line = std::span(boxes).subspan(std::size_t(first), std::size_t(end - first));
            first = end;
            appendLine(made, line, size);
        }
        pages.append(std::move(made));
    }
    return pages;
}

std::expected<QList<Page>, ImportError> recognizedLayout(const Poppler::Document& document,
                                                         const NativeScreenplayFileImport::Progress& progress)
{
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QList<Page> pages;
    const int total = document.numPages();
    if (progress)
        progress(0, total);
    for (int index = 0; index < total; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        Page made{size.width(), size.height(), {}};
        // A page too large to render within the pixel cap reads as a page without text.
        const std::optional<QSize> pixels = renderSize(size);
        QImage image;
        if (pixels) {
            const double xres = 72.0 * pixels->width() / size.width();
            const double yres = 72.0 * pixels->height() / size.height();
            image = page->renderToImage(xres, yres, 0, 0, pixels->width(), pixels->height())
                        .convertToFormat(QImage::Format_Grayscale8);
        }
        if (!image.isNull()) {
            if (!api)
                api = recogniser();
            if (!api)
                return std::unexpected(ImportError{ImportError::Kind::RecognitionFailed,
                                                   u"the English recognition data could not be loaded"_s});
            api->SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
            if (api->Recognize(nullptr) != 0)
                return std::unexpected(ImportError{ImportError::Kind::RecognitionFailed,
                                                   u"recognition failed on page %1"_s.arg(index + 1)});
            const std::unique_ptr<tesseract::ResultIterator> lines(api->GetIterator());
            if (lines && !lines->Empty(tesseract::RIL_TEXTLINE)) {
                do {
                    const std::unique_ptr<char[]> utf8(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    int left = 0, top = 0, right = 0, bottom = 0;
                    if (!utf8 || !lines->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                        continue;
                    const QString text = QString::fromUtf8(utf8.get()).trimmed();
                    if (text.isEmpty())
                        continue;
                    const double scaleX = size.width() / image.width();
                    const double scaleY = size.height() / image.height();
                    made.items.append(Item{text, left * scaleX, (image.height() - bottom) * scaleY,
                                           (right - left) * scaleX, std::nullopt, std::nullopt});
                } while (lines->Next(tesseract::RIL_TEXTLINE));
            }
            api->Clear();
        }
        pages.append(std::move(made));
        if (progress)
            progress(index + 1, total);
    }
    return pages;
}

std::expected<NativeScreenplayFileImport::PagesRead, ImportError>
readPdf(const QString& path, const NativeScreenplayFileImport::Progress& progress)
{
    routePopplerMessages();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return std::unexpected(ImportError{ImportError::Kind::Unreadable, u"the PDF does not open"_s});
    // A title page prints its title in capitals; the document's information keeps it as it was typed.
    const QString title = document->info(u"Title"_s);
    const QList<Page> text = layout(*document);
    if (hasItems(text) && itemsInsidePages(text))
        return NativeScreenplayFileImport::PagesRead{text, false, title};
    qCInfo(lcFormats) << "reading the PDF from its page images";
    auto recognised = recognizedLayout(*document, progress);
    if (!recognised)
        return std::unexpected(recognised.error());
    if (!hasItems(*recognised))
        return std::unexpected(ImportError{ImportError::Kind::NoText, u"no text on the page images"_s});
    return NativeScreenplayFileImport::PagesRead{std::move(*recognised), true, title};
}

} // namespace PdfPages
