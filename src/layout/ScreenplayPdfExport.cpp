#include "layout/ScreenplayPdfExport.h"

#include "layout/LayoutLogging.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "model/QuirewellDocumentModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

QString ScreenplayExportError::message() const
{
    const QString name = QFileInfo(path).fileName();
    const QString text = kind == Kind::Render
        ? QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be made.").arg(name)
        : QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be saved.").arg(name);
    return reason.isEmpty() ? text : text + u' ' + reason;
}

namespace ScreenplayPdfExport {

std::expected<QByteArray, ScreenplayExportError> pdfData(const ScreenplayDocumentPrintView& view)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    bool rendered = false;
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(ScreenplayPrintView::pageLayout());
        // Pages are drawn in points and scaled to the device; 16 device units to the point keep the
        // layout's positions in the file to a small fraction of a point.
        writer.setResolution(72 * 16);
        writer.setCreator(QCoreApplication::applicationName());
        rendered = view.render(writer);
    }
    if (!rendered || data.isEmpty())
        return std::unexpected(ScreenplayExportError{ScreenplayExportError::Kind::Render, {}, {}});
    return data;
}

std::expected<void, ScreenplayExportError> write(const ScreenplayDocumentPrintView& view, const QString& path)
{
    auto data = pdfData(view);
    if (!data) {
        ScreenplayExportError error = data.error();
        error.path = path;
        return std::unexpected(error);
    }
    auto failed = [&](const QString& reason) {
        qCWarning(lcLayout) << "PDF export to" << path << "failed:" << reason;
        return std::unexpected(ScreenplayExportError{ScreenplayExportError::Kind::Write, path, reason});
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (file.write(*data) != data->size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

std::expected<void, ScreenplayExportError> write(const QuirewellDocumentModel& model, const QString& path)
{
    return write(ScreenplayDocumentPrintView(model), path);
}

} // namespace ScreenplayPdfExport
