#include "layout/ScreenplayPdfExport.h"

#include "layout/LayoutLogging.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "model/QuirewellDocumentModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRunnable>
#include <QSaveFile>
#include <QSemaphore>
#include <QThreadPool>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

QString ScreenplayExportError::message() const
{
    const QString name = QFileInfo(path).fileName();
    const QString text = kind == Kind::Render
        ? QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be made.").arg(name)
        : QCoreApplication::translate("ScreenplayPdfExport", "The PDF “%1” could not be saved.").arg(name);
    return reason.isEmpty() ? text : text + u' ' + reason;
}

namespace {

// A script is written in parts of at least this many pages, each by its own PDF writer in its own thread.
// Each part carries its own subset of the font (some 12 KB a face), so parts are few and long.
constexpr int pagesPerPart = 24;
constexpr int mostParts = 6;

// Pages [first, end) of the view as a PDF of their own; nothing when they could not be drawn.
std::optional<QByteArray> pagesPdf(const ScreenplayDocumentPrintView& view, int first, int end)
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
        rendered = view.render(writer, first, end);
    }
    if (!rendered || data.isEmpty())
        return std::nullopt;
    return data;
}

int partCount(const ScreenplayDocumentPrintView& view)
{
    if (!view.drawsFromAnyThread())
        return 1;
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    return std::clamp(view.pageCount() / pagesPerPart, 1, std::min(threads, mostParts));
}

// The parts' pages in order as one PDF: the first part's document (its information and catalog) with
// the other parts' pages added after its own, each stream copied as it was written. Each part is read
// by the thread that wrote it; the parts are added in order as they come, while later ones are still
// being written.
class JoinedPdf {
public:
    // Reads a part written by a PDF writer; the part's bytes must outlive the joined document.
    static std::unique_ptr<QPDF> read(const QByteArray& part)
    {
        try {
            auto document = std::make_unique<QPDF>();
            document->setSuppressWarnings(true);
            document->processMemoryFile("part", part.constData(), size_t(part.size()));
            document->getAllObjects();
            document->getAllPages();
            return document;
        } catch (const std::exception& error) {
            qCWarning(lcLayout) << "could not read a part of a PDF:" << error.what();
            return nullptr;
        }
    }

    bool add(std::unique_ptr<QPDF> document)
    {
        if (!document)
            return false;
        try {
            if (!m_parts.empty()) {
                QPDF& whole = *m_parts.front();
                QPDFObjectHandle pages = whole.getRoot().getKey("/Pages");
                QPDFObjectHandle kids = pages.getKey("/Kids");
                for (const QPDFObjectHandle& page : document->getAllPages()) {
                    QPDFObjectHandle copy = whole.copyForeignObject(page);
                    copy.replaceKey("/Parent", pages);
                    kids.appendItem(copy);
                }
                pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
            }
            m_parts.push_back(std::move(document));
            return true;
        } catch (const std::exception& error) {
            qCWarning(lcLayout) << "could not join a part of a PDF:" << error.what();
            return false;
        }
    }

    std::optional<QByteArray> written()
    {
        if (m_parts.empty())
            return std::nullopt;
        try {
            QPDFWriter writer(*m_parts.front());
            writer.setOutputMemory();
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setCompressStreams(false);
            writer.write();
            const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
            return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        } catch (const std::exception& error) {
            qCWarning(lcLayout) << "could not write a joined PDF:" << error.what();
            return std::nullopt;
        }
    }

private:
    std::vector<std::unique_ptr<QPDF>> m_parts;
};

// The view's pages in `parts` parts written at once: pool threads write all but the last, which the
// calling thread writes before it joins the parts in order as they are done. A part no pool thread has
// started by the time it is wanted is written by the calling thread, so the export never waits on a busy
// pool. The calling thread's part is half as long as the others, since the joining follows it.
std::optional<QByteArray> pdfInParts(const ScreenplayDocumentPrintView& view, int parts)
{
    const int pages = view.pageCount();
    struct Part {
        int first = 0;
        int end = 0;
        std::optional<QByteArray> pdf;
        std::unique_ptr<QPDF> read;
        QSemaphore done;
        std::unique_ptr<QRunnable> task;
    };
    std::vector<Part> written(parts);
    // Part i starts after i whole shares; the last part has half of one.
    const auto start = [&](int i) { return i == parts ? pages : pages * 2 * i / (2 * parts - 1); };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < parts; ++i) {
        Part& part = written[i];
        part.first = start(i);
        part.end = start(i + 1);
        part.task.reset(QRunnable::create([&view, &part] {
            part.pdf = pagesPdf(view, part.first, part.end);
            if (part.pdf)
                part.read = JoinedPdf::read(*part.pdf);
            part.done.release();
        }));
        part.task->setAutoDelete(false);
        if (i + 1 < parts)
            pool->start(part.task.get());
    }
    written.back().task->run();
    JoinedPdf joined;
    bool ok = true;
    for (int i = 0; i < parts; ++i) {
        Part& part = written[i];
        if (i + 1 < parts && pool->tryTake(part.task.get()))
            part.task->run();
        part.done.acquire();
        ok = ok && part.read && joined.add(std::move(part.read));
    }
    if (!ok)
        return std::nullopt;
    return joined.written();
}

} // namespace

namespace ScreenplayPdfExport {

std::expected<QByteArray, ScreenplayExportError> pdfData(const ScreenplayDocumentPrintView& view)
{
    const int parts = partCount(view);
    const auto data = parts > 1 ? pdfInParts(view, parts) : pagesPdf(view, 0, view.pageCount());
    if (!data)
        return std::unexpected(ScreenplayExportError{ScreenplayExportError::Kind::Render, {}, {}});
    return *data;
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
