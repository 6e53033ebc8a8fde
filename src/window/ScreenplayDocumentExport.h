#pragma once

#include "layout/ScreenplayPdfExport.h"
#include "model/ScreenplayDocumentError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>

class QPageRanges;
class QPagedPaintDevice;
class QPrinter;
class ScreenplayDocument;

// The export and print commands of an open script: the PDF, from the same page layout as the page view,
// and the FDX and Fountain files through a save panel, and printing through the print panel. All leave
// the script as it is (its file, edited mark and save time). The pages are laid out and drawn on the
// main thread as the watchdog's "printing" operation; FDX and Fountain files are made from the script as
// it stands when the panel closes and written off the main thread.
namespace ScreenplayDocumentExport {

// The name an export suggests: the script file's name without its extension, else the script's title,
// followed by "." and `extension`.
QString suggestedFileName(const ScreenplayDocument& document, const QString& extension);

// Writes the script's PDF to `path` (title page first); on success records "export_completed" with
// "format" "pdf". A failure leaves any file at `path` as it was.
std::expected<void, ScreenplayExportError> writePDFNow(ScreenplayDocument& document, const QString& path);

// Asks where to save the PDF, on the script's window, then writes it. Cancelling does nothing; a
// failure is shown to the writer and kept in the support log.
QCoro::Task<void> exportPDF(ScreenplayDocument& document);

// The formats a script exports to besides PDF.
enum class EditableFormat {
    FDX,
    Fountain
};

// Writes the script's file in `format` to `path`, replacing any file there whole or not at all; on
// success the file joins the recent files and "export_completed" is recorded with "format" "fdx" or
// "fountain". A failure leaves any file at `path` as it was and records nothing.
QCoro::Task<std::expected<void, ScreenplayDocumentError>> writeEditable(ScreenplayDocument& document,
                                                                        EditableFormat format, QString path);

// Asks where to save the FDX or Fountain file, on the script's window, then writes it. Cancelling does
// nothing; a failure is shown to the writer and kept in the support log.
QCoro::Task<void> exportFDX(ScreenplayDocument& document);
QCoro::Task<void> exportFountain(ScreenplayDocument& document);

// Prints every page, title page first, onto `device` (a printer or a PDF writer). False when the device
// could not be painted on.
bool printOnto(ScreenplayDocument& document, QPagedPaintDevice& device);

// Shows the print panel on the script's window, set up for US letter with no margins and the script's
// pages numbered from 1 (the title page), and prints the pages the writer chose where the writer chose.
// Cancelling does nothing.
QCoro::Task<void> print(ScreenplayDocument& document);

// Sets a printer to US letter, portrait, with no margins: before the print panel shows and again after it,
// whatever paper the printer's queue or the panel chose.
void onLetter(QPrinter& printer);
// The pages a printer set up by the print panel asks for, numbered from 1; empty for every page.
QPageRanges pagesToPrint(const QPrinter& printer);

} // namespace ScreenplayDocumentExport
