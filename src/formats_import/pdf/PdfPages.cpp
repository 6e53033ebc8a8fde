#include "formats_import/pdf/PdfPages.h"

#include "formats/FormatsLogging.h"
#include "platform/TextBoundaries.h"

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <mutex>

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
        for (const auto& box : page->textList()) {
            const QRectF bounds = box->boundingBox();
            if (bounds.isNull() || bounds.isEmpty())
                continue;
            // Poppler measures from the top-left corner; layout pages from the bottom-left.
            for (const QString& word : words(box->text()))
                made.items.append(Item{word, bounds.left(), size.height() - bounds.bottom(), bounds.width(),
                                       std::nullopt, std::nullopt});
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
                return std::unexpected(
                    ImportError{ImportError::Kind::RecognitionFailed, u"recognition failed on page %1"_s.arg(index + 1)});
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
    const QList<Page> text = layout(*document);
    if (hasItems(text) && itemsInsidePages(text))
        return NativeScreenplayFileImport::PagesRead{text, false};
    qCInfo(lcFormats) << "reading the PDF from its page images";
    auto recognised = recognizedLayout(*document, progress);
    if (!recognised)
        return std::unexpected(recognised.error());
    if (!hasItems(*recognised))
        return std::unexpected(ImportError{ImportError::Kind::NoText, u"no text on the page images"_s});
    return NativeScreenplayFileImport::PagesRead{std::move(*recognised), true};
}

} // namespace PdfPages
