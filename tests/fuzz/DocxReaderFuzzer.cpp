// Feeds arbitrary bytes to the ZIP and Word readers and the layout recognition after them. Nothing may
// crash, read outside the bytes or inflate past the cap; whatever reads must classify.
#include "formats_import/docx/DocxLayout.h"
#include "formats_import/docx/ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto archive = ZipArchive::open(bytes)) {
        for (const QString& name : {QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml")}) {
            if (const auto member = archive->file(name); member && member->size() > ZipArchive::maxMemberSize)
                std::abort();
        }
    }
    const auto pages = NativeScreenplayFileImport::layoutFromDocx(bytes);
    if (!pages)
        return 0;
    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay(*pages);
    for (qsizetype i = 0; i < result.elements.size(); ++i) {
        if (result.elements[i].id() != i + 1 || result.elements[i].text().isEmpty())
            std::abort();
    }
    return 0;
}
