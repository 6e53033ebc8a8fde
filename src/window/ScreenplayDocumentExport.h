#pragma once

#include "layout/ScreenplayPdfExport.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>

class QPagedPaintDevice;
class ScreenplayDocument;

// The export and print commands of an open script, from the same page layout as the page view: the PDF
// through a save panel, and printing through the print panel. Both leave the script as it is (its file,
// edited mark and save time). The pages are laid out and drawn on the main thread as the watchdog's
// "printing" operation.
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

// Prints every page, title page first, onto `device` (a printer or a PDF writer). False when the device
// could not be painted on.
bool printOnto(ScreenplayDocument& document, QPagedPaintDevice& device);

// Shows the print panel on the script's window, set up for US letter with no margins, and prints the
// pages where the writer chose. Cancelling does nothing.
QCoro::Task<void> print(ScreenplayDocument& document);

} // namespace ScreenplayDocumentExport
