/*
 * Draws one recovery page into a PDF in memory, which is then written to a file, or straight onto
 * a printer. save() asks for a path and chains pdf() into write(), so an empty result travels on
 * as an error text; print() makes a PDF as a trial before it opens its dialog. With a window, the
 * dialogs open without blocking and the functions return before the answer, so the callbacks carry
 * their own copies of the key, email and other values. Without one, they block in exec().
 */
#include "crypto_screens/NativeRecoveryKit.h"

#include "crypto_screens/RecoveryKitPage.h"
#include "platform/FileReplacement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace NativeRecoveryKit {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("NativeRecoveryKit", text);
}

QPageLayout letterPage()
{
    // ExactMatch keeps Qt from swapping the given size for a near standard one. Zero margins put
    // the painter's origin at the page corner.
    return QPageLayout(QPageSize(QSizeF(RecoveryKitPage::width, RecoveryKitPage::height), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void showFailure(const QString& reason, QWidget* window)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                  tr("The recovery kit couldn't be saved."), QMessageBox::Ok, window);
    // open() returns at once, so the alert has to live on the heap and delete itself when closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(reason);
    if (window) {
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    } else {
        alert->exec();
    }
}

} // namespace

QString proposedFileName()
{
    return QStringLiteral("Quirewell Recovery Kit.pdf");
}

QString notMadeMessage()
{
    return tr("The recovery kit couldn't be made.");
}

QByteArray pdf(const QString& recoveryKey, const QString& email, const QDateTime& made, bool keyringSynchronizes)
{
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The inner block destroys the painter and then the writer before data is returned, so
        // neither can still write to the buffer.
        QPdfWriter writer(&buffer);
        // One device unit to the point, so the page is drawn in points.
        writer.setResolution(72);
        if (!writer.setPageLayout(letterPage()))
            return {};
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(tr("Quirewell Recovery Kit"));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        RecoveryKitPage{recoveryKey, email, made, keyringSynchronizes}.paint(painter);
        // Ending the painter completes the document. If that fails, the bytes gathered so far are
        // dropped and the caller sees an empty array.
        if (!painter.end())
            return {};
    }
    return data;
}

std::expected<void, QString> write(const QByteArray& pdf, const QString& path)
{
    if (pdf.isEmpty())
        return std::unexpected(notMadeMessage());
    // A refusal of a known kind is shown through message(); for Other the reason itself is the
    // text.
    if (auto replaced = replaceFileWhole(path, pdf); !replaced)
        return std::unexpected(replaced.error().refusal == DiskRefusal::Other ? replaced.error().reason
                                                                              : replaced.error().message());
    return {};
}

void save(const QString& recoveryKey, const QString& email, QWidget* window, bool keyringSynchronizes)
{
    auto* dialog = new QFileDialog(window, tr("Save Recovery Kit"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({QStringLiteral("application/pdf")});
    // Added when the typed name has no suffix: "Kit" becomes "Kit.pdf".
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(proposedFileName());
    // If the window is gone when a failure must be shown, owner is null and showFailure() falls
    // back to a blocking alert.
    QPointer<QWidget> owner(window);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [recoveryKey, email, owner, keyringSynchronizes](const QString& path) {
                         if (path.isEmpty())
                             return;
                         // The kit is dated when the writer confirms, not when the key was made.
                         const auto written =
                             write(pdf(recoveryKey, email, QDateTime::currentDateTime(), keyringSynchronizes), path);
                         if (!written)
                             showFailure(written.error(), owner);
                     });
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    } else {
        dialog->exec();
    }
}

void print(const QString& recoveryKey, const QString& email, QWidget* window, bool keyringSynchronizes)
{
    // Taken once, before the dialog opens, so the trial PDF and the printed page carry the same
    // time however long the dialog stays open.
    const QDateTime made = QDateTime::currentDateTime();
    // Printing draws the same page the PDF holds; a kit that cannot be made is not printed.
    if (pdf(recoveryKey, email, made, keyringSynchronizes).isEmpty())
        return;
    // The dialog gets just a raw pointer. The shared pointer captured by the lambda keeps the
    // printer alive until the dialog and its connection are gone, after this function has
    // returned.
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    // One device unit to the point, as in the PDF; text and lines stay vector drawings all the same.
    printer->setResolution(72);
    printer->setDocName(tr("Quirewell Recovery Kit"));
    printer->setPageOrientation(QPageLayout::Portrait);
    auto* dialog = new QPrintDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, recoveryKey, email, made, keyringSynchronizes] {
        QPainter painter;
        if (!painter.begin(printer.get()))
            return;
        // Scaled to fit the paper, centred, never rotated.
        const QRectF paper = printer->pageRect(QPrinter::DevicePixel);
        // The smaller ratio makes both sides fit. For a 612 × 792 page on a printable area of 595
        // × 842, the ratios are 0.972 and 1.063, so 0.972 is used; the page becomes 595 × 770 and
        // gets 36 units of space above and below.
        const double scale = std::min(paper.width() / RecoveryKitPage::width, paper.height() / RecoveryKitPage::height);
        // Moved before scaling, so the offsets are in device units and are not scaled themselves.
        painter.translate((paper.width() - RecoveryKitPage::width * scale) / 2,
                          (paper.height() - RecoveryKitPage::height * scale) / 2);
        painter.scale(scale, scale);
        RecoveryKitPage{recoveryKey, email, made, keyringSynchronizes}.paint(painter);
        painter.end();
    });
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    } else {
        dialog->exec();
    }
}

} // namespace NativeRecoveryKit
