#pragma once

#include "platform/FileReplacement.h"

#include <QByteArray>
#include <QString>

#include <expected>

class ScreenplayDocumentPrintView;
struct QuirewellDocumentModel;

// Why a PDF export failed, with the text to show the writer.
struct ScreenplayExportError {
    enum class Kind {
        Render, // the pages could not be made into a PDF; nothing was written
        Write,  // the PDF could not be saved; a file already at the destination is unchanged
    };

    Kind kind = Kind::Write;
    QString path;                             // the destination
    QString reason;                           // the system's description of the failure, when there is one
    DiskRefusal refusal = DiskRefusal::Other; // why the disk refused the write

    QString message() const;
};

// The script as a PDF: the title page first, then every laid-out page of the script, each US letter
// (612 x 792 points), from the same layout as the page view and printing.
namespace ScreenplayPdfExport {

std::expected<QByteArray, ScreenplayExportError> pdfData(const ScreenplayDocumentPrintView& view);

// Writes the PDF to `path` through a temporary file in the same folder that replaces the destination
// only once the whole PDF is written, so that a failed export never leaves a partial file behind.
std::expected<void, ScreenplayExportError> write(const ScreenplayDocumentPrintView& view, const QString& path);
// Lays the model out and writes its PDF.
std::expected<void, ScreenplayExportError> write(const QuirewellDocumentModel& model, const QString& path);

} // namespace ScreenplayPdfExport
