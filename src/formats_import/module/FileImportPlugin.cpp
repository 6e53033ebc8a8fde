/*
 * Forwards each call unchanged to the reader for its format and hands back that reader's pages or
 * error as they are; Word input comes as bytes in memory, PDF input as a path.
 */
#include "formats_import/module/FileImportPlugin.h"

#include "formats_import/docx/DocxLayout.h"
#include "formats_import/pdf/PdfPages.h"

std::expected<QList<NativeLayoutImport::Page>, NativeScreenplayFileImport::ImportError>
FileImportPlugin::wordPages(const QByteArray& bytes, const NativeScreenplayFileImport::Progress& progress)
{
    return NativeScreenplayFileImport::layoutFromDocx(bytes, progress);
}

std::expected<NativeScreenplayFileImport::PagesRead, NativeScreenplayFileImport::ImportError>
FileImportPlugin::pdfPages(const QString& path, const NativeScreenplayFileImport::Progress& progress)
{
    return PdfPages::readPdf(path, progress);
}
