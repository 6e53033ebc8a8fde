// Feeds arbitrary bytes to the PDF reader's text layer (Poppler's words, their rows and right-to-left
// lines) and the layout recognition after it, with the document's title. Nothing may crash; whatever
// reads must classify. The page images' recognition is left out: it takes seconds a page.
#include "formats_import/pdf/PdfPages.h"

#include <poppler-qt6.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked())
        return 0;
    const QList<NativeLayoutImport::Page> pages = PdfPages::layout(*document);
    for (const NativeLayoutImport::Page& page : pages) {
        for (const NativeLayoutImport::Item& item : page.items) {
            if (item.text.trimmed().isEmpty() || !(item.width >= 0))
                std::abort();
        }
    }
    (void)PdfPages::itemsInsidePages(pages);
    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay(pages);
    for (qsizetype i = 0; i < result.elements.size(); ++i) {
        if (result.elements[i].id() != i + 1)
            std::abort();
    }
    const auto title =
        NativeScreenplayFileImport::titleAsWritten(result.title, document->info(QStringLiteral("Title")));
    if (title.has_value() != result.title.has_value())
        std::abort();
    return 0;
}
