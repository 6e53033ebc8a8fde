#include "window/ScreenplayDocumentExport.h"

#include "formats/fdx/NativeFDXWriter.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayPrintView.h"
#include "model/AtomicFileWrite.h"
#include "document/ScreenplayDocument.h"
#include "window/PrintPanelPaper.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "platform/Async.h"
#include "window/WindowLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <memory>

namespace ScreenplayDocumentExport {

namespace {

// Runs `work` as the watchdog's "printing" operation when the document has a watchdog.
void whilePrinting(const ScreenplayDocument& document, const std::function<void()>& work)
{
    if (const std::shared_ptr<MainOperationWatch>& watchdog = document.services().watchdog)
        watchdog->during(QLatin1StringView("printing"), work);
    else
        work();
}

// Qt's print engine property holding the CUPS options sent with the job, as name and value in turn.
constexpr auto cupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Qt sends a job's paper as "media" alone, and the CUPS server adds a queue's default PageSize to every job
// that names none, which outranks "media": a queue set to A4 turns the letter pages into A4 sheets. So the
// job names its PageSize too, as the queue spells the printer's paper.
void namePaperInJob(QPrinter& printer)
{
    QString paper = printer.pageLayout().pageSize().key();
    QStringList options = printer.printEngine()->property(cupsJobOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == u"PageSize") {
            options[i + 1] = paper;
            paper.clear();
        }
    if (!paper.isEmpty())
        options << QStringLiteral("PageSize") << paper;
    printer.printEngine()->setProperty(cupsJobOptions, options);
}

void recordFailure(const ScreenplayDocument& document, const QString& errorName)
{
    if (const std::shared_ptr<SupportLogRecording>& log = document.services().supportLog)
        log->record(errorName, QDateTime::currentDateTimeUtc());
}

void showFailure(ScreenplayDocument& document, const QString& message)
{
    QWidget* window = ScreenplayDocumentAlerts::windowOf(&document);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("exportFailure"));
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The save panel closes on the writer's choice and nothing else shows where the file went: the window says.
void confirmExport(const ScreenplayDocument& document, const QString& path)
{
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(ScreenplayDocumentAlerts::windowOf(&document));
    if (!window)
        return;
    const QFileInfo file(path);
    QString folder = QDir::cleanPath(file.absolutePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder == home || folder.startsWith(home + u'/'))
        folder = u'~' + folder.mid(home.size());
    window->showNotice(QStringLiteral("Exported “%1” to %2").arg(file.fileName(), QDir::toNativeSeparators(folder)));
}

struct EditableFormatFacts {
    QString extension;
    QString nameFilter;
    QString title;
};

EditableFormatFacts factsOf(EditableFormat format)
{
    if (format == EditableFormat::FDX)
        return {QStringLiteral("fdx"), QStringLiteral("Final Draft (*.fdx)"), QStringLiteral("Export as Final Draft")};
    return {QStringLiteral("fountain"), QStringLiteral("Fountain (*.fountain)"), QStringLiteral("Export as Fountain")};
}

QCoro::Task<void> exportEditable(ScreenplayDocument& document, EditableFormat format)
{
    QPointer<ScreenplayDocument> self(&document);
    const EditableFormatFacts facts = factsOf(format);
    auto choosing = ScreenplayDocumentAlerts::chooseSaveFile(ScreenplayDocumentAlerts::windowOf(&document), facts.title,
                                                             facts.nameFilter, facts.extension,
                                                             suggestedFileName(document, facts.extension));
    const std::optional<QString> path = co_await choosing;
    if (!self || !path)
        co_return;
    auto writing = writeEditable(*self, format, *path);
    const std::expected<void, ScreenplayDocumentError> written = co_await writing;
    if (!self)
        co_return;
    if (written) {
        confirmExport(*self, *path);
        co_return;
    }
    qCWarning(lcWindow) << "export failed:" << written.error().detail;
    recordFailure(*self, QStringLiteral("document.export_failed"));
    if (const std::shared_ptr<ScreenplayDocumentPrompts>& prompts = self->services().prompts)
        prompts->presentError(self.data(), written.error());
    else
        showFailure(*self, written.error().message);
}

} // namespace

QString suggestedFileName(const ScreenplayDocument& document, const QString& extension)
{
    const QString base =
        document.filePath().isEmpty() ? document.model().meta.title : QFileInfo(document.filePath()).completeBaseName();
    return base + u'.' + extension;
}

std::expected<void, ScreenplayExportError> writePDFNow(ScreenplayDocument& document, const QString& path)
{
    std::expected<void, ScreenplayExportError> written;
    whilePrinting(document, [&] { written = ScreenplayPdfExport::write(document.model(), path); });
    if (!written)
        return written;
    if (const std::shared_ptr<AnalyticsCapture>& analytics = document.services().analytics)
        analytics->capture(QStringLiteral("export_completed"), {{QStringLiteral("format"), QStringLiteral("pdf")}});
    return written;
}

QCoro::Task<void> exportPDF(ScreenplayDocument& document)
{
    QPointer<ScreenplayDocument> self(&document);
    auto choosing = ScreenplayDocumentAlerts::chooseSaveFile(
        ScreenplayDocumentAlerts::windowOf(&document), QStringLiteral("Export as PDF"), QStringLiteral("PDF (*.pdf)"),
        QStringLiteral("pdf"), suggestedFileName(document, QStringLiteral("pdf")));
    const std::optional<QString> path = co_await choosing;
    if (!self || !path)
        co_return;
    const std::expected<void, ScreenplayExportError> written = writePDFNow(*self, *path);
    if (written) {
        confirmExport(*self, *path);
        co_return;
    }
    // Nothing was written: the writer is told rather than left to find no file.
    qCWarning(lcWindow) << "PDF export failed:" << written.error().reason;
    recordFailure(*self, QStringLiteral("document.export_failed"));
    showFailure(*self, written.error().message());
}

QCoro::Task<std::expected<void, ScreenplayDocumentError>> writeEditable(ScreenplayDocument& document,
                                                                        EditableFormat format, QString path)
{
    QPointer<ScreenplayDocument> self(&document);
    // The bytes come from the script as it stands now; later edits are not in this export.
    const QByteArray bytes = format == EditableFormat::FDX ? NativeFDXWriter::data(document.model())
                                                           : NativeFountainWriter::data(document.model());
    auto job = [path, bytes] { return writeFileAtomically(path, bytes); };
    auto writing = runInBackground(std::move(job));
    std::expected<void, ScreenplayDocumentError> written = co_await writing;
    if (!written || !self)
        co_return written;
    self->recordExportedFile(path);
    if (const std::shared_ptr<AnalyticsCapture>& analytics = self->services().analytics)
        analytics->capture(QStringLiteral("export_completed"), {{QStringLiteral("format"), factsOf(format).extension}});
    co_return written;
}

QCoro::Task<void> exportFDX(ScreenplayDocument& document)
{
    return exportEditable(document, EditableFormat::FDX);
}

QCoro::Task<void> exportFountain(ScreenplayDocument& document)
{
    return exportEditable(document, EditableFormat::Fountain);
}

void onLetter(QPrinter& printer)
{
    const QPageLayout letter = ScreenplayPrintView::pageLayout();
    printer.setFullPage(true);
    printer.setPageSize(letter.pageSize());
    printer.setPageOrientation(letter.orientation());
    printer.setPageMargins(letter.margins(), letter.units());
    if (printer.outputFormat() == QPrinter::NativeFormat)
        namePaperInJob(printer);
}

bool printOnto(ScreenplayDocument& document, QPagedPaintDevice& device)
{
    bool printed = false;
    whilePrinting(document, [&] {
        const ScreenplayDocumentPrintView view(document.model());
        printed = view.render(device);
    });
    return printed;
}

QCoro::Task<void> print(ScreenplayDocument& document)
{
    QPointer<ScreenplayDocument> self(&document);
    // The pages are laid out before the panel shows, so that it offers the script's own page numbers.
    std::shared_ptr<const ScreenplayDocumentPrintView> view;
    whilePrinting(document, [&] { view = std::make_shared<const ScreenplayDocumentPrintView>(document.model()); });
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    onLetter(*printer);
    printer->setDocName(document.displayName());
    QWidget* window = ScreenplayDocumentAlerts::windowOf(&document);
    auto* dialog = new QPrintDialog(printer.get(), window);
    dialog->setObjectName(QStringLiteral("printPanel"));
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setMinMax(1, view->pageCount());
    PrintPanelPaper::showLetter(*dialog);
    auto answering = ScreenplayDocumentAlerts::resultOf(dialog);
    const std::optional<int> result = co_await answering;
    if (!self || result != QDialog::Accepted)
        co_return;
    // The panel hands the printer its queue's own paper (a queue's default may be A4): the pages are
    // laid out on letter, so they go out on letter.
    onLetter(*printer);
    bool printed = false;
    whilePrinting(*self, [&] { printed = view->render(*printer, pagesToPrint(*printer)); });
    if (!printed) {
        qCWarning(lcWindow) << "printing failed";
        recordFailure(*self, QStringLiteral("document.print_failed"));
        showFailure(*self, QStringLiteral("The document “%1” could not be printed.").arg(self->displayName()));
    }
}

QPageRanges pagesToPrint(const QPrinter& printer)
{
    // The panel offers neither a selection nor the current page; anything but a range prints every page.
    return printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
}

} // namespace ScreenplayDocumentExport
